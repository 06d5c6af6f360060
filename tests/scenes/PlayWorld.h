#pragma once
// The real play scene, reached from the main menu by pressing Play, headless,
// against the loopback server. The category controls are replaced by a
// recorder before the stage is built: it writes down every call the menus
// make and leaves one reset action per linked colour and per item or eye
// entry that writes its name down when it runs.

#include <algorithm>
#include <string>
#include <vector>

#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/UpdateStage.h"
#include "stage/CharacterMenu.h"
#include "stage/ResetStage.h"
#include "stage/StageControl.h"
#include "records/SaveKeys.h"
#include "tests/scenes/MenuWorld.h"

namespace plumora::testkit {

class RecordingControls : public CategoryControls {
 public:
  std::vector<std::string> calls;     // what the menus asked for, in order
  std::vector<std::string> ran;       // entry actions and reset actions that ran
  std::vector<std::uint64_t> resetFrames;  // the frame of each reset action
  World* world = nullptr;

  EntryActions AddItemControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem>,
                              std::vector<std::string> linked, const std::string& title) override {
    std::string paints;
    for (auto& p : linked) paints += "+" + p;
    calls.push_back("Item " + menu.object().name() + "/" + title + paints + " @" + target.name());
    Reset("item " + title);
    return Actions(title, true);
  }
  EntryActions AddSkinControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem>) override {
    calls.push_back("Skin " + menu.object().name() + "/" + target.name());
    return Actions(target.name(), true);
  }
  EntryActions AddEyeControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem>,
                             const std::string& title) override {
    calls.push_back("Eyes " + menu.object().name() + "/" + title + " @" + target.name());
    Reset("eyes " + title);
    return Actions(title, true);
  }
  SlotActions AddBGControl(Object& target) override {
    calls.push_back("BG " + target.name());
    std::string slot = target.name();
    SlotActions a;
    a.showList = [this, slot] { ran.push_back("show " + slot); };
    a.unloadAsset = [this, slot] { ran.push_back("unload " + slot); };
    a.createItem = [this, slot](CharacterMenu& m, const std::string& s, const std::string& own, std::vector<Item> items) {
      calls.push_back("CreateBG " + m.object().name() + "/" + s + " own=" + own + " items=" + std::to_string(items.size()));
    };
    Reset("slot " + slot);
    return a;
  }
  Component* AddLinkColor(Object& target, const std::string& character, const std::string& link,
                          AssetRef<LinkColor> record) override {
    // Written down as the key the colour is saved under.
    const std::string key = SaveKeys::LinkColour(GameControl::CurrentStage(), character, link);
    calls.push_back("Link " + key + (record ? "" : " (no record)"));
    Reset("link " + key);
    return target.AddComponent<Marker>();
  }
  class Marker : public Component {};

 private:
  EntryActions Actions(const std::string& title, bool) {
    EntryActions a;
    a.showList = [this, title] { ran.push_back("show " + title); };
    a.unloadAsset = [this, title] { ran.push_back("unload " + title); };
    a.showOddEyeList = [this, title] { ran.push_back("oddeye " + title); };
    return a;
  }
  void Reset(const std::string& what) {
    if (!ResetStage::instance) return;
    ResetStage::instance->resetActions.push_back([this, what] {
      ran.push_back("reset " + what);
      resetFrames.push_back(frames());
    });
  }
  std::uint64_t frames() const { return world ? static_cast<std::uint64_t>(world->time().frameCount) : 0; }
};

class PlayWorld : public MenuWorld {
 public:
  std::shared_ptr<RecordingControls> controls = std::make_shared<RecordingControls>();

  // From the menu's first page, steps to the stage and presses Play; runs until
  // the play scene's download screen is up, with the recorder in place.
  void EnterStage(const std::string& name) {
    controls = std::make_shared<RecordingControls>();
    controls->world = &net.world();
    ASSERT_TRUE(InMenu());
    int index = Index(name);
    ASSERT_GE(index, 0);
    menu().GotoStart();
    net.headless().Step();
    for (int i = 0; i < index; ++i) TapAndStep("Next");
    ASSERT_TRUE(ShowsStage(index));
    Tap("Play");
    ASSERT_TRUE(net.RunUntil([&] { return net.world().sceneName() == kPlayScene && StageControl::Instance; }));
    StageControl::Instance->controls = controls;
  }
  // Runs until the stage is built and the screen uncovered.
  bool Built() { return net.RunUntil([&] { return StageControl::Instance && StageControl::Instance->isPlay && Uncovered(); }); }
  // The download offer, with the transition cover gone so that it can be pressed.
  bool PanelShown() { return Find("DownloadPanel") != nullptr && Uncovered(); }
  UpdateStage* Screen() { return StageControl::Instance ? StageControl::Instance->object().GetComponent<UpdateStage>() : nullptr; }
  StageControl& stage() { return *StageControl::Instance; }
  std::string Detail() {
    UpdateStage* s = Screen();
    return s && s->loadingBar ? s->loadingBar->loadDetail->text : "";
  }
  // The reset question, with the transition cover gone so that it can be
  // answered (a cached stage may be built before the cover has faded).
  bool ResetAsked() { return DialogShows("Would you like to [RESET] character ?") && Uncovered(); }
  bool DialogShows(const std::string& text) {
    return Warning::Instance && Warning::Instance->warningPanel->activeSelf() && Warning::Instance->description->text == text;
  }
  // Leaves through Home and Yes and waits for the menu.
  void Leave() {
    Tap("Home");
    TapAndStep("Yes");
    ASSERT_TRUE(BackInMenu(Handle<MainMenu>()));
  }
  std::vector<std::string> Logged(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& text : net.log().Texts())
      if (text.rfind(prefix, 0) == 0) out.push_back(text);
    return out;
  }
  std::size_t Requests(const std::string& relative) { return net.server().RequestCount(ContentWorld::UrlPath(relative)); }
};

}  // namespace plumora::testkit
