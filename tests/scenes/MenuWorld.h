#pragma once
// The real game from its start scene to the main menu, headless, against the
// loopback server. The catalogue can be grown: extra stages are copies of the
// fixture's "seaside" folder, and every stage's title picture is a solid
// colour whose red channel tells the stage apart (StageCode), so a test can
// see which stage a picture came from.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/MainMenu.h"
#include "catalogue/SubCover.h"
#include "catalogue/SubMenu.h"
#include "content/GameControl.h"
#include "engine/io/Png.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiInput.h"
#include "scenes/Scenes.h"
#include "tests/testkit/ContentWorld.h"
#include "widgets/TabBtn.h"
#include "widgets/TabGroup.h"
#include "widgets/Warning.h"

namespace plumora::testkit {

struct StageSpec {
  std::string name;
  std::vector<std::string> tags;
};

inline Image SolidImage(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = img.At(x, y);
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  return img;
}

inline void WritePng(const std::filesystem::path& file, const Image& image) {
  auto png = EncodePng(image);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The red channel of stage i's title picture.
inline int StageCode(int i) { return 10 + 20 * i; }

inline std::vector<StageSpec> NumberedStages(int n) {
  std::vector<StageSpec> out = {{"forest", {"cute", "green"}}, {"seaside", {"blue"}}};
  for (int i = 2; i < n; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "s%02d", i);
    out.push_back({name, {"blue"}});
  }
  out.resize(static_cast<std::size_t>(n));
  return out;
}

class MenuWorld {
 public:
  ContentWorld net;
  std::vector<StageSpec> stages;
  // The scenes' settings; Launch fills in the content address.
  SceneConfig config;

  // The fixture's two stages, with coded title pictures.
  MenuWorld() { UseStages(NumberedStages(2)); }
  // The catalogue of content packed elsewhere, as it is.
  explicit MenuWorld(const ContentWorld::Packed& packed) : net(packed) {}

  // Serves a catalogue of these stages (forest and seaside first, as in the
  // fixture); `edit` may change the content tree before it is packed.
  void UseStages(std::vector<StageSpec> list, const std::function<void(const std::filesystem::path&)>& edit = {}) {
    stages = std::move(list);
    auto tree = net.CopyFixture("catalogue-" + std::to_string(stages.size()));
    std::string json = R"({"gameStages": [)";
    for (std::size_t i = 0; i < stages.size(); ++i) {
      const StageSpec& s = stages[i];
      auto folder = tree / "stages" / s.name;
      if (!std::filesystem::exists(folder))
        std::filesystem::copy(tree / "stages/seaside", folder, std::filesystem::copy_options::recursive);
      WritePng(folder / "cover/Title.png", SolidImage(8, 2, static_cast<std::uint8_t>(StageCode(static_cast<int>(i))), 77, 200));
      json += std::string(i ? "," : "") + R"({"name": ")" + s.name + R"(", "version": 1, "tags": [)";
      for (std::size_t t = 0; t < s.tags.size(); ++t) json += std::string(t ? "," : "") + "\"" + s.tags[t] + "\"";
      json += "]}";
    }
    json += "]}";
    std::ofstream(tree / "catalogue/GameSetting.json", std::ios::trunc) << json;
    if (edit) edit(tree);
    net.Repack(tree);
  }

  // Starts the program and runs until the main menu shows its first content
  // with the transition cover gone.
  // A run that downloads the catalogue opens the note popup; unless asked to
  // keep it, it is closed with its own button.
  void Launch(bool keepNote = false) {
    SceneConfig scenes = config;
    scenes.contentAddress = net.address();
    RegisterScenes(net.world(), scenes);
    ASSERT_TRUE(net.world().LoadScene(kStartScene));
    ASSERT_TRUE(net.RunUntil([&] { return InMenu() || ContinueShown(); }));
    if (ContinueShown()) net.world().FindActive("Continue")->GetComponent<Button>()->Press();
    ASSERT_TRUE(net.RunUntil([&] { return InMenu() && Uncovered(); })) << "the menu never showed";
    if (firstRun_ && !keepNote) {
      ASSERT_TRUE(net.RunUntil([&] { return Find("NotePopup") != nullptr; }, 5));
      TapAndStep("NoteClose");
    }
    firstRun_ = false;
  }
  // Waits for the menu scene to be built anew and shown.
  bool BackInMenu(Handle<MainMenu> old) {
    return net.RunUntil([&] { return !old.get() && InMenu() && Uncovered(); });
  }

  // A later run of the program (saved state and cache kept).
  void Relaunch() {
    net.Restart();
    Launch();
  }

  bool ContinueShown() {
    return Warning::Instance && Warning::Instance->warningPanel && Warning::Instance->warningPanel->activeSelf() &&
           net.world().FindActive("ContinuePanel");
  }
  bool InMenu() {
    return net.world().sceneName() == kMainMenuScene && MainMenu::Instance && !MainMenu::Instance->stageList.empty();
  }
  bool Uncovered() { return !net.world().FindActive("Cover"); }
  MainMenu& menu() { return *MainMenu::Instance; }
  SubMenu& list() { return *SubMenu::Instance; }

  Object* Find(const std::string& name) { return net.world().FindActive(name); }

  // A tap at the middle of the object, through the interface's hit testing.
  void Tap(Object* o) {
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->activeInHierarchy());
    RebuildLayouts(net.world());
    Rect r = RectOf(*o);
    Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    UiInput input(net.world());
    Object* hit = input.Raycast(centre);
    bool inside = false;
    for (Object* h = hit; h; h = h->parent()) inside = inside || h == o;
    ASSERT_TRUE(inside) << "something covers " << o->name() << " (hit: " << (hit ? hit->name() : "nothing") << ")";
    input.Tap(centre);
  }
  void Tap(const std::string& name) { Tap(Find(name)); }
  // A tap, then one frame, so that removed objects are gone.
  void TapAndStep(const std::string& name) {
    Tap(name);
    net.headless().Step();
  }

  std::string Page() { return menu().pageText->text; }
  // The code of the title picture an image shows, or -1.
  static int Code(const UiImage* image) {
    if (!image || !image->sprite || !image->sprite->image || image->sprite->image->Empty()) return -1;
    return image->sprite->image->At(0, 0)[0];
  }
  int ShownTitle() { return Code(menu().titleImg.get()); }
  // Runs until the main menu's title picture is that of stage i.
  bool ShowsStage(int i) {
    return net.RunUntil([&] { return ShownTitle() == StageCode(i); }, 5);
  }
  int Index(const std::string& name) {
    for (std::size_t i = 0; i < stages.size(); ++i)
      if (stages[i].name == name) return static_cast<int>(i);
    return -1;
  }

  std::vector<std::string> Chips() {
    std::vector<std::string> out;
    Object* row = Find("Tags");
    if (!row) return out;
    for (Object* chip : row->Children())
      if (chip->activeSelf()) out.push_back(chip->Find("Text")->GetComponent<Text>()->text);
    return out;
  }

  // The entries of the open list, in order.
  std::vector<SubCover*> Entries() {
    std::vector<SubCover*> out;
    for (Object* e : list().subGroup->Children())
      if (e->activeSelf()) out.push_back(e->GetComponent<SubCover>());
    return out;
  }
  std::vector<std::string> EntryNames() {
    std::vector<std::string> out;
    for (SubCover* e : Entries()) out.push_back(e->stage);
    return out;
  }
  // Runs until every entry shows its own stage's title picture.
  bool EntriesPictured() {
    return net.RunUntil([&] {
      for (SubCover* e : Entries())
        if (Code(e->titleImg.get()) != StageCode(Index(e->stage)) || !e->coverImg->sprite) return false;
      return true;
    }, 5);
  }
  TabGroup& Pages() { return *list().pagePrefab->GetComponent<TabBtn>()->tabGroup.get(); }
  std::vector<std::string> PageLabels() {
    std::vector<std::string> out;
    for (auto& b : Pages().tabButtons)
      if (TabBtn* tab = b.get()) out.push_back(tab->object().Find("number")->GetComponent<Text>()->text);
    return out;
  }
  int MarkedPage() {
    auto& buttons = Pages().tabButtons;
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].get() && Pages().selectedTab.get() == buttons[i].get()) return static_cast<int>(i);
    return -1;
  }
  void TapPage(int i) {
    Tap(&Pages().tabButtons[static_cast<std::size_t>(i)]->object());
    net.headless().Step();
  }
  bool PanelOpen() { return list().subPanel->activeSelf(); }

 private:
  bool firstRun_ = true;
};

}  // namespace plumora::testkit
