#pragma once
// The palette service of the play scene. It knows the palettes (ColorStore
// components below its object) and the palette buttons, turns colour
// identifiers ("Skin+3": palette + "+" + index) into colour materials, checks
// identifiers read from storage, draws random colours, holds the paint slots
// of the category being edited and the colour buttons of the open palette,
// and runs the random-colour button's action for the current category.
//
// Selecting a paint slot enters colour mode and opens the slot's palette;
// picking a colour button paints the selected slot, whose owner then applies
// the colour to its layers.
//
// Ownership: a component of the play scene; `Instance` while it lives (SceneSingleton). Every
// reference is weak and set in the scene; the copies it makes (slots, colour
// buttons) belong to their groups' objects.
// \threadsafety main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Material.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/io/Sprite.h"
#include "wardrobe/ColorStore.h"
#include "wardrobe/PaintSlot.h"
#include "wardrobe/look/LookStore.h"
#include "widgets/TabGroup.h"

namespace plumora {

class ColorControl : public SceneSingleton<ColorControl> {
 public:
  // Set in the scene.
  Handle<TabGroup> btnGroup;        // the palette buttons, each named like its palette
  Handle<TabGroup> colorGroup;      // the colour buttons of the open palette
  Handle<Object> colorBtnPrefab;    // TabBtn, UiImage, child "Number" with a Text
  Handle<Object> paintSlotPrefab;   // PaintSlot and Button
  Handle<TabGroup> paintSlotBox;    // the paint slots
  std::string colorShader = Material::kFourToneShader;
  Handle<Object> randomColorButton; // its click is bound in the scene to RandomItemColor

  // Filled when the service wakes.
  std::map<std::string, Handle<TabBtn>, std::less<>> colorTabs;
  std::map<std::string, Handle<ColorStore>, std::less<>> colorStores;
  std::vector<std::string> colorList;  // palette-button names in button order
  Action randomColorAction;


  // A new colour material for the identifier. An identifier that names no
  // colour (callers check first) gives a white material and an error line.
  MaterialRef GetColor(const std::string& color) const;
  // A palette from the buttons but the last, a colour from it but its last.
  std::string RandomColor() const;
  bool CheckColorID(std::string_view color) const;
  int SkinColorCount() const;

  // Adds a paint slot at the end of the slot group, not selected; a colour
  // picked for it goes to `paintAction`.
  void CreatePaintSlot(std::function<void(const std::string&)> paintAction, SpriteRef img, const std::string& color);
  // Removes every paint slot; none is selected afterwards. `rebuild` makes
  // the new owner's slots again (RefreshPanel uses it).
  void ClearPaintSlot(Action rebuild = nullptr);
  // After the look was put back (undo, redo): colour mode makes the shown
  // slots again and keeps the selected one open (or goes back to custom
  // mode when it is gone); custom mode lists the shown entry afresh.
  void RefreshPanel();
  // Shows the random-colour button bound to the action, or hides it.
  void ActiveRandomColor(Action randomAction);
  // The random-colour button: runs the action; the mode stays as it was.
  void RandomItemColor();
  // A flat material in the colour's base tone, whatever the picture's tones:
  // a swatch that shows the colour a part will mostly be painted in.
  MaterialRef GetSwatch(const std::string& color) const;
  // What may be drawn at random: the palettes of the buttons but the last,
  // each palette's colours but its last (the same rule as RandomColor).
  LookStore::Colors ShuffleColors() const;
  // The Shuffle button: the shown menu's character dressed and painted at
  // random from the next seed, as one step; the panels show it afresh.
  void Shuffle();
  void ClearColorBtn();

 private:
  // The palettes and palette buttons are registered as the scene wakes,
  // before any control asks for a colour.
  void OnAwake() override;
  void SetupColorStore();
  void SetupColorButton();
  void OpenFolder(const std::string& name);
  void CreateColorBtn(int num, const std::string& color);
  void SelectPaintSlot(Handle<PaintSlot> paintSlot);
  bool CheckList(const std::string& target) const;
  void GetPaint(const std::string& color);
  PaintSlot* SelectedSlot() const;
  Action rebuildSlots_;
  // The palette and index an identifier names, when it names a colour.
  std::optional<std::pair<const ColorStore*, int>> Find(std::string_view color) const;
};

}  // namespace plumora
