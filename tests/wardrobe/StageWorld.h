#pragma once
// The real game from its start scene into the "forest" stage of the fixture,
// headless, against the loopback server; presses go through the interface's
// hit testing (MenuWorld::Tap).
//
// The served copy of the fixture gives the girl one more entry, "Top", in
// her clothes category: a non-removable item category whose default "tee"
// has two colour layers and a "skin" link layer (the arms), beside "tank"
// (one colour layer, arms) and "plain" (no outline, no colour layers); its
// hair "bob" has a colour layer "clip" beside its "Hair" link layer. The
// fixture palettes (tests/fixtures/resources/Palettes.json) are "Rose" (4),
// "hair" (3) and "White" (2) with buttons, and "Skin" (5) without one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/Preferences.h"
#include "stage/CharacterMenu.h"
#include "stage/ResetStage.h"
#include "stage/StageControl.h"
#include "tests/scenes/MenuWorld.h"
#include "wardrobe/BGControl.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/EyeControl.h"
#include "wardrobe/ItemControl.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/SkinControl.h"
#include "widgets/ImgBtn.h"

namespace plumora::testkit {

class StageWorld : public MenuWorld {
 public:
  // Advertisements off: the house interstitial after the build would lie over
  // the stage (they are tested in tests/view).
  StageWorld() {
    config.ads = false;
    auto tree = net.CopyFixture("wardrobe-content");
    AddTop(tree / "stages/forest");
    net.Repack(tree);
  }
  // The first stage of content packed elsewhere (the demo's).
  explicit StageWorld(const ContentWorld::Packed& packed) : MenuWorld(packed) { config.ads = false; }

  // --- visits ---
  // From the main menu into the forest stage, until it is built and shown.
  // A later visit answers the reset question with `reset`.
  void Enter(bool reset = false) {
    TapAndStep("Play");
    ASSERT_TRUE(net.RunUntil([&] { return Built() || ResetAsked() || (Find("Download") && Uncovered()); }))
        << LastLog();
    if (Find("Download")) TapAndStep("Download");
    ASSERT_TRUE(net.RunUntil([&] { return Built() || ResetAsked(); })) << "the stage was never built\n" << LastLog();
    if (ResetAsked()) {
      // A stage quick to build asks while the transition cover is still fading.
      ASSERT_TRUE(net.RunUntil([&] { return Uncovered(); }));
      TapAndStep(reset ? "Yes" : "No");
      if (reset) ASSERT_TRUE(net.RunUntil([&] { return !ResetStage::instance->busy(); })) << "the reset never ended";
    }
    ASSERT_TRUE(net.RunUntil([&] { return Built() && Uncovered(); }));
    Settle();
  }
  void Leave() {
    Handle<MainMenu> none;
    TapAndStep("Home");
    TapAndStep("Yes");
    ASSERT_TRUE(BackInMenu(none));
  }
  // The first visit of a fresh install.
  void FirstVisit() {
    Launch();
    Enter();
  }
  bool Built() { return StageControl::Instance && StageControl::Instance->isPlay; }
  bool ResetAsked() {
    return Warning::Instance && Warning::Instance->warningPanel && Warning::Instance->warningPanel->activeSelf() &&
           Warning::Instance->description->text == "Would you like to [RESET] character ?";
  }
  // Lets slides and pending loads finish.
  void Settle() { net.RunFor(0.6); }

  // The last lines of the log, for failure messages.
  std::string LastLog(std::size_t n = 30) {
    auto texts = net.log().Texts();
    std::string out;
    for (std::size_t i = texts.size() > n ? texts.size() - n : 0; i < texts.size(); ++i) out += texts[i] + "\n";
    return out;
  }

  // --- what the stage holds ---
  StageControl& stage() { return *StageControl::Instance; }
  ColorControl& colors() { return *ColorControl::Instance; }
  Preferences& prefs() { return net.prefs(); }
  std::string Saved(const std::string& key) { return prefs().GetString(key); }

  CharacterMenu* Menu(const std::string& name) {
    for (Object* root : net.world().Roots())
      for (CharacterMenu* m : root->GetComponentsInChildren<CharacterMenu>(true))
        if (m->object().name() == name && !m->object().destroyPending()) return m;
    return nullptr;
  }
  // The control of a character's category entry (two characters may share a title).
  template <class T>
  T* Control(const std::string& title, const std::string& character = "Girl") {
    CharacterMenu* menu = Menu(character);
    for (Object* root : net.world().Roots())
      if (root->name() == title)
        if (T* c = root->GetComponent<T>(); c && c->character.get() == menu) return c;
    return nullptr;
  }
  ItemControl& Item(const std::string& title, const std::string& character = "Girl") {
    ItemControl* c = Control<ItemControl>(title, character);
    EXPECT_NE(c, nullptr) << title;
    return *c;
  }
  LinkColorControl& Link(const std::string& name, const std::string& character = "Girl") {
    auto* c = Menu(character)->GetLinkControl<LinkColorControl>(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  EyeControl& Eye(const std::string& title = "Eyes", const std::string& character = "Girl") {
    EyeControl* c = Control<EyeControl>(title, character);
    EXPECT_NE(c, nullptr) << title;
    return *c;
  }
  // A background slot's control: "bgasset", "propasset" or "effectasset".
  BGControl& Slot(const std::string& slot) {
    BGControl* c = Control<BGControl>(slot, "BG");
    EXPECT_NE(c, nullptr) << slot;
    return *c;
  }
  // The category object of a character's entry (or of a slot, with character "BG").
  Object* Category(const std::string& title, const std::string& character = "Girl") {
    if (auto* c = Control<ItemControl>(title, character)) return &c->object();
    if (auto* c = Control<SkinControl>(title, character)) return &c->object();
    if (auto* c = Control<EyeControl>(title, character)) return &c->object();
    if (auto* c = Control<BGControl>(title, character)) return &c->object();
    return nullptr;
  }
  // The drawn layer of a category, by name.
  SpriteRenderer* Layer(const std::string& title, const std::string& layer, const std::string& character = "Girl") {
    Object* category = Category(title, character);
    if (!category) return nullptr;
    for (Object* child : category->Children())
      if (child->name() == layer && !child->destroyPending()) return child->GetComponent<SpriteRenderer>();
    return nullptr;
  }
  // The base tone a renderer or image is drawn with ("" when it has no four-tone material).
  static std::string Base(const MaterialRef& material) {
    if (!material || material->shader() != Material::kFourToneShader) return "";
    Color c = material->GetColor("_BaseColor");
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f));
    return text;
  }

  // --- presses ---
  // Selects a character tab (0: the first character).
  void TapCharacter(std::size_t i) {
    Tap(&stage().characterGroup->tabButtons.at(i)->object());
    Settle();
  }
  // Opens the entry of the current character menu and waits for its list.
  // From colour mode, the way back is the "Dress" button.
  void OpenEntry(std::size_t category, std::size_t entry) {
    if (stage().isColorMode) {
      Tap("Dress");
      Settle();
    }
    CharacterMenu* menu = stage().characterMenu.get();
    ASSERT_NE(menu, nullptr);
    Tap(&menu->categoryBox->tabButtons.at(category)->object());
    net.headless().Step();
    Tap(&menu->customMenuBox->tabButtons.at(entry)->object());
    Settle();
  }
  std::vector<TabBtn*> Buttons(TabGroup* group) {
    std::vector<TabBtn*> out;
    if (!group) return out;
    for (auto& b : group->tabButtons)
      if (TabBtn* t = b.get(); t && !t->object().destroyPending()) out.push_back(t);
    return out;
  }
  std::vector<TabBtn*> ItemButtons() { return Buttons(stage().itemBox.get()); }
  // The item names the last background-slot list showed, in button order (the slot logs them as it lists).
  std::vector<std::string> Listed() {
    auto texts = net.log().Texts();
    auto at = std::find(texts.rbegin(), texts.rend(), "CreateList");
    std::vector<std::string> names;
    if (at == texts.rend()) return names;
    for (auto it = at.base(); it != texts.end() && names.size() < ItemButtons().size(); ++it) names.push_back(*it);
    return names;
  }
  std::vector<TabBtn*> Slots() { return Buttons(colors().paintSlotBox.get()); }
  std::vector<TabBtn*> ColorButtons() { return Buttons(colors().colorGroup.get()); }
  std::vector<std::string> SlotColors() {
    std::vector<std::string> out;
    for (TabBtn* t : Slots()) out.push_back(t->object().GetComponent<PaintSlot>()->currentColor);
    return out;
  }
  void TapItem(std::size_t i) {
    Tap(&ItemButtons().at(i)->object());
    net.headless().Step();
  }
  void TapSlot(std::size_t i) {
    Tap(&Slots().at(i)->object());
    Settle();
  }
  void TapPalette(const std::string& name) {
    Tap(&colors().colorTabs.at(name)->object());
    net.headless().Step();
  }
  void TapColor(std::size_t i) {
    Tap(&ColorButtons().at(i)->object());
    net.headless().Step();
  }
  // Paints slot `slot` of the shown entry with palette + index, through the presses.
  void Paint(std::size_t slot, const std::string& palette, std::size_t index) {
    TapSlot(slot);
    TapPalette(palette);
    TapColor(index);
  }
  void TapRandom() {
    Tap("RandomColor");
    Settle();
  }

  static std::string Stage() { return "forest"; }

 private:
  static void AddTop(const std::filesystem::path& forest) {
    auto top = forest / "top";
    std::filesystem::create_directories(top);
    WritePng(top / "tone.png", SolidImage(16, 16, 170, 170, 170));
    WritePng(top / "line.png", SolidImage(16, 16, 59, 42, 63));
    WritePng(top / "arm.png", SolidImage(8, 16, 170, 170, 170));
    WritePng(top / "guide.png", SolidImage(8, 8, 255, 255, 255));
    std::ofstream(top / "Custom.json") << R"({
  "type": "Item", "removable": false, "underSilhouette": false,
  "defaultItem": { "name": "tee",
    "lineLayer": { "sprite": "line.png", "pos": [0, -1, 0], "name": "line", "btnImg": "line.png" },
    "colorLayers": [ { "sprite": "tone.png", "pos": [0, -1, 0.01], "name": "cloth", "btnImg": "tone.png", "paintGuide": "guide.png" },
                     { "sprite": "tone.png", "pos": [0, -0.5, 0.02], "name": "collar", "btnImg": "tone.png", "paintGuide": "guide.png" } ],
    "linkLayer": [ { "sprite": "arm.png", "pos": [-1, -1, 0.03], "name": "skin", "btnImg": "arm.png" } ] },
  "items": [
    { "name": "tee",
      "lineLayer": { "sprite": "line.png", "pos": [0, -1, 0], "name": "line", "btnImg": "line.png" },
      "colorLayers": [ { "sprite": "tone.png", "pos": [0, -1, 0.01], "name": "cloth", "btnImg": "tone.png", "paintGuide": "guide.png" },
                       { "sprite": "tone.png", "pos": [0, -0.5, 0.02], "name": "collar", "btnImg": "tone.png", "paintGuide": "guide.png" } ],
      "linkLayer": [ { "sprite": "arm.png", "pos": [-1, -1, 0.03], "name": "skin", "btnImg": "arm.png" } ],
      "silhouette": "guide.png" },
    { "name": "tank",
      "lineLayer": { "sprite": "line.png", "pos": [0, -1.2, 0], "name": "line", "btnImg": "line.png" },
      "colorLayers": [ { "sprite": "tone.png", "pos": [0, -1.2, 0.01], "name": "cloth", "btnImg": "tone.png", "paintGuide": "guide.png" } ],
      "linkLayer": [ { "sprite": "arm.png", "pos": [-1, -1, 0.03], "name": "skin", "btnImg": "arm.png" },
                     { "sprite": "arm.png", "pos": [1, -1, 0.03], "name": "skin", "btnImg": "arm.png" } ] },
    { "name": "plain", "colorLayers": [], "linkLayer": [] }
  ] })";
    // The first hair item gets a clip, a colour layer of its own after the hair colour's slot.
    std::ofstream(forest / "hair/Custom.json", std::ios::trunc) << R"({
  "type": "Hair", "removable": true, "underSilhouette": false, "defaultItem": null,
  "items": [
    { "name": "bob",
      "lineLayer": { "sprite": "hair_line.png", "pos": [0, 3, 0], "name": "line", "btnImg": "hair_line.png" },
      "colorLayers": [ { "sprite": "hair.png", "pos": [0.5, 3.5, 0.02], "name": "clip", "btnImg": "hair.png", "paintGuide": "hair.png" } ],
      "linkLayer": [ { "sprite": "hair.png", "pos": [0, 3, 0.01], "name": "Hair", "btnImg": "hair.png" } ] }
  ] })";
    auto stageFile = forest / "stagesetting/Stage.json";
    std::ifstream in(stageFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    auto replace = [&](const std::string& from, const std::string& to) {
      auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    replace(R"("customItems": [ { "title": "Dress", "icon": "tab.png" } ])",
            R"("customItems": [ { "title": "Dress", "icon": "tab.png" }, { "title": "Top", "icon": "tab.png" } ])");
    replace(R"("Dress", "Skin")", R"("Dress", "Top", "Skin")");
    std::ofstream(stageFile, std::ios::trunc) << text;
  }
};

}  // namespace plumora::testkit
