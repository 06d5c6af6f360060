#pragma once
// One linked colour of one character: a colour that several pictures share
// wherever they come from (the skin colour in the body and in every item
// layer that shows skin, the hair colour in every hair item). Category
// controls hand it the renderers of their link layers and take them back;
// every follower shares one colour material.
//
// A view of the look's linked colour (character, link): the store saves it
// under stage + "_" + character + "_" + link; a paint or a reset is a
// command to the store, and whatever the store holds is painted.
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
#include "wardrobe/look/StageLook.h"

namespace plumora {

class LinkColorControl : public Component {
 public:
  LinkId id;
  AssetRef<LinkColor> linkColor;
  // The colour painted now.
  std::string currentColor;
  std::vector<Handle<SpriteRenderer>> targetPaints;

  // Restores the saved colour (a bad one falls back to the default colour,
  // or a random one; nothing saved: the same), writes it back and appends
  // the reset to the stage's reset list.
  void Setup(LinkId link, AssetRef<LinkColor> record);
  // Follows this colour from now on; painted with it at once.
  // \returns this control's object.
  Object* AddNewLayer(SpriteRenderer* layer);
  // Stops following (first occurrence; nothing when absent). The renderer
  // keeps its material.
  void RemoveLink(SpriteRenderer* spriteRD);
  // Adds this colour's paint slot (its icon, its colour); the slot paints it.
  void CreatePaintSlot();
  // The player's paint: a command to the store.
  void GetPaint(const std::string& color);
  const std::string& GetColor() const { return currentColor; }
  // The default colour (or a random one).
  void CallReset();
  // Paints every follower with what the store holds.
  void ShowColor();
  // The linked colour's slot in the look store.
  std::size_t slot() const { return slot_; }

 private:
  std::string DefaultColor() const;
  // The one material every follower shares; replaced on each paint.
  MaterialRef material_;
  // The linked colour's slot in the store.
  std::size_t slot_ = 0;
};

}  // namespace plumora
