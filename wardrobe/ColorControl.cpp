/*
 * Turns colour identifiers into materials and runs the paint slots and colour buttons. OnAwake
 * fills colorStores and colorTabs from the scene; identifiers are then resolved through Find, so
 * that checking and reading agree on what is valid. Selecting a slot opens a palette tab, whose
 * listener OpenFolder makes the colour buttons, and a click on one of these goes through GetPaint
 * to the selected slot. That slot is not stored here but read from the slot group, while
 * rebuildSlots_ keeps the means to make the slots again.
 */
#include "wardrobe/ColorControl.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "stage/StageControl.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

// The index piece of an identifier: a signed decimal integer, surrounding
// white space and leading zeros allowed.
std::optional<long long> ReadIndex(std::string_view piece) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!piece.empty() && space(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && space(piece.back())) piece.remove_suffix(1);
  long long value = 0;
  // from_chars skips no white space, hence the trimming above. The check of `end` refuses
  // leftovers such as "3a", and a number too large for long long comes back as an error.
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

void ColorControl::OnAwake() {
  SetupColorStore();
  SetupColorButton();
}

void ColorControl::SetupColorStore() {
  // Two palettes with the same object name share one entry, and the later one found wins.
  for (ColorStore* store : object().GetComponentsInChildren<ColorStore>())
    colorStores[store->object().name()] = Handle<ColorStore>(store);
}

void ColorControl::SetupColorButton() {
  TabGroup* group = btnGroup.get();
  if (!group) return;
  std::vector<std::string> names;
  for (const Handle<TabBtn>& handle : group->tabButtons) {
    TabBtn* button = handle.get();
    if (!button) continue;
    std::string name = button->object().name();
    colorTabs[name] = handle;
    button->onTabSelected.AddListener(BindTo(this, [name](ColorControl& c) { c.OpenFolder(name); }));
    names.push_back(name);
  }
  // A button is listed even when no palette has its name, so users of colorList look the store up
  // and test it.
  colorList = std::move(names);
}

// "Skin+3" splits into palette Skin and index 3, valid when that palette has at least four
// colours. Text after a second plus sign is ignored, so "Skin+3+1" also gives 3. The returned
// pointer is borrowed from the scene and must not be kept.
std::optional<std::pair<const ColorStore*, int>> ColorControl::Find(std::string_view color) const {
  std::size_t plus = color.find('+');
  if (plus == std::string_view::npos) return std::nullopt;
  auto it = colorStores.find(color.substr(0, plus));
  if (it == colorStores.end() || !it->second) return std::nullopt;
  std::string_view rest = color.substr(plus + 1);
  std::optional<long long> index = ReadIndex(rest.substr(0, rest.find('+')));
  if (!index || *index < 0 || *index >= it->second->GetCount()) return std::nullopt;
  return std::make_pair(it->second.get(), static_cast<int>(*index));
}

bool ColorControl::CheckColorID(std::string_view color) const { return Find(color).has_value(); }

MaterialRef ColorControl::GetColor(const std::string& color) const {
  auto found = Find(color);
  if (!found) {
    Log::Error("no such colour: " + color);
    return std::make_shared<Material>(colorShader);
  }
  return MakeColorMaterial(colorShader, found->first->colorList[static_cast<std::size_t>(found->second)]);
}

std::string ColorControl::RandomColor() const {
  if (colorList.empty()) return {};
  // The upper bound is not drawn: five buttons give positions 0 to 3.
  int p = Random::Range(0, static_cast<int>(colorList.size()) - 1);
  const std::string& name = colorList[static_cast<std::size_t>(p)];
  auto it = colorStores.find(name);
  // A name without a palette gets index 0, which makes an identifier that CheckColorID refuses.
  int c = it != colorStores.end() && it->second ? it->second->GetRandomID() : 0;
  return name + "+" + std::to_string(c);
}

int ColorControl::SkinColorCount() const {
  auto it = colorStores.find("Skin");
  return it != colorStores.end() && it->second ? it->second->GetCount() : 0;
}

void ColorControl::CreatePaintSlot(std::function<void(const std::string&)> paintAction, SpriteRef img, const std::string& color) {
  Object* prefab = paintSlotPrefab.get();
  TabGroup* box = paintSlotBox.get();
  if (!prefab || !box) return;
  Object* copy = world().Instantiate(*prefab, &box->object());
  copy->SetActive(true);
  PaintSlot* slot = copy->GetComponent<PaintSlot>();
  if (!slot) return;
  slot->paintAction = std::move(paintAction);
  if (UiImage* sample = slot->sample.get()) sample->sprite = img;
  if (UiImage* swatch = slot->colorimg.get()) swatch->material = GetColor(color);
  slot->currentColor = color;

  // The template's plain button gives way to a tab of the slot group.
  if (Button* button = copy->GetComponent<Button>()) world().Destroy(button);
  TabBtn* tab = copy->AddComponent<TabBtn>();
  box->AddTab(tab);
  // A fresh event leaves the listener below as the tab's sole reaction.
  tab->onTabSelected = Event();
  Handle<PaintSlot> handle(slot);
  tab->onTabSelected.AddListener(BindTo(this, [handle](ColorControl& c) { c.SelectPaintSlot(handle); }));
}

void ColorControl::ClearPaintSlot(Action rebuild) {
  rebuildSlots_ = std::move(rebuild);
  if (TabGroup* box = paintSlotBox.get()) box->ClearButton();
}

void ColorControl::RefreshPanel() {
  StageControl* stage = StageControl::Get();
  if (!stage) return;
  if (!stage->isColorMode) {
    if (CharacterMenu* menu = stage->characterMenu.get()) menu->ActiveCharacter(true);
    return;
  }
  TabGroup* box = paintSlotBox.get();
  if (!box) return;
  // The open slot is remembered by position, as rebuilding replaces the buttons: with the third of
  // four slots open, shown is 2 and the third new slot is opened. If fewer than three come back,
  // the stage returns to custom mode.
  std::size_t shown = box->tabButtons.size();
  for (std::size_t i = 0; i < box->tabButtons.size(); ++i)
    if (box->tabButtons[i].get() && box->tabButtons[i].get() == box->selectedTab.get()) shown = i;
  // Run from a copy, because a rebuild that calls ClearPaintSlot assigns rebuildSlots_ while the
  // action is still running.
  if (Action rebuild = rebuildSlots_) rebuild();
  // Buttons waiting to be destroyed would shift the positions if they were still in the group, so
  // the live ones are gathered first.
  std::vector<TabBtn*> slots;
  for (const Handle<TabBtn>& h : box->tabButtons)
    if (TabBtn* t = h.get(); t && !t->object().destroyPending()) slots.push_back(t);
  if (shown < slots.size())
    slots[shown]->GetActiveSelect();
  else
    stage->GoToCustom();
}

PaintSlot* ColorControl::SelectedSlot() const {
  TabGroup* box = paintSlotBox.get();
  TabBtn* selected = box ? box->selectedTab.get() : nullptr;
  return selected ? selected->object().GetComponent<PaintSlot>() : nullptr;
}

void ColorControl::SelectPaintSlot(Handle<PaintSlot> paintSlot) {
  if (StageControl* stage = StageControl::Get()) stage->GoToColor();
  // The group's own selection is preferred; the slot passed by the listener serves when the group
  // has none.
  PaintSlot* slot = SelectedSlot();
  if (!slot) slot = paintSlot.get();
  std::string color = slot ? slot->currentColor : std::string();
  Log::Info(color);
  // Without a plus sign, find gives npos and the whole text is taken as the palette name.
  std::string palette = color.substr(0, color.find('+'));
  Log::Info(palette);
  if (CheckList(palette)) {
    if (TabBtn* tab = colorTabs[palette].get()) tab->GetActiveSelect();
    return;
  }
  TabGroup* group = btnGroup.get();
  if (!group) return;
  // A colour whose palette has no button leaves the open tab as it is; White is selected when none
  // is open, so that there is a tab to activate below.
  if (!group->selectedTab.get()) {
    auto white = colorTabs.find("White");
    if (white != colorTabs.end())
      if (TabBtn* tab = white->second.get()) tab->GetSelectState();
  }
  if (TabBtn* open = group->selectedTab.get()) open->GetActiveSelect();
}

bool ColorControl::CheckList(const std::string& target) const {
  for (const std::string& name : colorList)
    if (name == target) return true;
  return false;
}

void ColorControl::OpenFolder(const std::string& name) {
  // Cleared before the lookup, so a name without a palette leaves an empty list rather than the
  // previous colours.
  ClearColorBtn();
  auto it = colorStores.find(name);
  if (it == colorStores.end() || !it->second) return;
  int count = it->second->GetCount();
  for (int i = 0; i < count; ++i) CreateColorBtn(i, name + "+" + std::to_string(i));
}

void ColorControl::CreateColorBtn(int num, const std::string& color) {
  Object* prefab = colorBtnPrefab.get();
  TabGroup* group = colorGroup.get();
  if (!prefab || !group) return;
  Object* copy = world().Instantiate(*prefab, &group->object());
  copy->SetActive(true);
  TabBtn* tab = copy->GetComponent<TabBtn>();
  group->AddTab(tab);
  // The swatch is the button's picture when it has one, else its own image.
  if (auto* picture = copy->GetComponent<ImgBtn>())
    picture->AddColor(GetColor(color));
  else if (auto* image = copy->GetComponent<UiImage>())
    image->material = GetColor(color);
  // Counted from 1 for the player (the identifier keeps its index from 0).
  if (Object* number = copy->Find("Number"))
    if (auto* label = number->GetComponent<Text>()) label->text = std::to_string(num + 1);
  if (!tab) return;
  tab->onTabSelected.AddListener(BindTo(this, [color](ColorControl& c) { c.GetPaint(color); }));
  // Marks the colour the slot already has. Identifiers are compared as text, so "Skin+03" names
  // the same colour as "Skin+3" but would not be marked.
  PaintSlot* slot = SelectedSlot();
  if (slot && slot->currentColor == color) tab->GetSelectState();
}

// The slot is looked up at the click, so buttons made while one slot was open paint whichever is
// selected now.
void ColorControl::GetPaint(const std::string& color) {
  if (PaintSlot* slot = SelectedSlot()) slot->Paint(color);
}

void ColorControl::ActiveRandomColor(Action randomAction) {
  randomColorAction = std::move(randomAction);
  if (Object* button = randomColorButton.get()) button->SetActive(static_cast<bool>(randomColorAction));
}

void ColorControl::RandomItemColor() {
  // The player stays in the mode they were in.
  if (randomColorAction) {
    Action action = randomColorAction;  // the action may replace itself
    action();
  }
}

MaterialRef ColorControl::GetSwatch(const std::string& color) const {
  auto found = Find(color);
  // GetColor supplies the white material and the error line for an unknown identifier.
  if (!found) return GetColor(color);
  const CustomColor& tones = found->first->colorList[static_cast<std::size_t>(found->second)];
  return MakeColorMaterial(colorShader, {tones.baseColor, tones.baseColor, tones.baseColor, tones.baseColor});
}

LookStore::Colors ColorControl::ShuffleColors() const {
  LookStore::Colors colors;
  // Written as p + 1 < size because size() - 1 would wrap to a huge number on an empty list. A
  // palette of five colours likewise offers indices 0 to 3.
  for (std::size_t p = 0; p + 1 < colorList.size(); ++p) {
    auto it = colorStores.find(colorList[p]);
    if (it == colorStores.end() || !it->second) continue;
    for (int i = 0; i + 1 < it->second->GetCount(); ++i)
      colors.drawable.push_back({colorList[p] + "+" + std::to_string(i),
                                 it->second->colorList[static_cast<std::size_t>(i)].baseColor});
  }
  // This map covers the last button's palette and those without a button too; a palette of one
  // colour gets an empty list.
  for (const auto& [name, store] : colorStores) {
    if (!store) continue;
    auto& ids = colors.palettes[name];
    for (int i = 0; i + 1 < store->GetCount(); ++i) ids.push_back(name + "+" + std::to_string(i));
  }
  return colors;
}

void ColorControl::Shuffle() {
  StageControl* stage = StageControl::Get();
  LookStore* look = LookStore::Get();
  CharacterMenu* menu = stage ? stage->characterMenu.get() : nullptr;
  // A null stage leaves menu null too, so isPlay is read only when the stage exists.
  if (!look || !menu || !stage->isPlay) return;
  look->Shuffle(menu->object().name(), LookDice::NextSeed(), ShuffleColors());
}

void ColorControl::ClearColorBtn() {
  if (TabGroup* group = colorGroup.get()) group->ClearButton();
}

}  // namespace plumora
