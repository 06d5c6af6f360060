#pragma once
// One linked colour of one character: a colour that several pictures share
// wherever they come from (the skin colour in the body and in every item
// layer that shows skin, the hair colour in every hair item). Category
// controls hand it the renderers of their link layers and take them back;
// a paint gives every following renderer one shared colour material.
//
// The colour is saved under `id` (stage + "_" + character + "_" + link) at
// set-up, on every paint and on reset.
//
// Ownership: a component on its own object ("<link>color"), made by the
// character menu. `targetPaints` holds weak references: a category takes its
// renderers back before destroying them, and a renderer destroyed otherwise
// is skipped.
// \threadsafety main thread only.

#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Material.h"
#include "engine/core/Object.h"
#include "engine/io/AssetRef.h"
#include "engine/render/SpriteRenderer.h"
#include "records/LinkColor.h"

namespace plumora {

class LinkColorControl : public Component {
 public:
  std::string id;
  AssetRef<LinkColor> linkColor;
  std::string currentColor;
  std::vector<Handle<SpriteRenderer>> targetPaints;

  // Restores the saved colour (a bad one falls back to the default colour,
  // or a random one), or resets when nothing is saved; appends the reset to
  // the stage's reset list and writes the colour.
  void Setup(const std::string& linkID, AssetRef<LinkColor> link);
  // Follows this colour from now on; painted with it at once.
  // \returns this control's object.
  Object* AddNewLayer(SpriteRenderer* layer);
  // Stops following (first occurrence; nothing when absent). The renderer
  // keeps its material.
  void RemoveLink(SpriteRenderer* spriteRD);
  // Adds this colour's paint slot (its icon, its colour).
  void CreatePaintSlot();
  // Paints every following renderer with one new material and saves.
  void GetPaint(const std::string& color);
  // The paint slot's action: the colour just picked.
  void GetPaint();
  const std::string& GetColor() const { return currentColor; }
  // The default colour (or a random one), painted and saved.
  void CallReset();

 private:
  std::string DefaultColor() const;
  // The one material every follower shares; replaced on each paint.
  MaterialRef material_;
};

}  // namespace plumora
