/*
 * Tests scripted play at three levels: parsing a script's text into steps, running the steps
 * against a headless platform, and letting a GameLoop run a script file or take a timed screenshot
 * with an offscreen window. Most of them work on the panels from BuildPanels, whose buttons log a
 * line or show a popup. In the headless fixture, Run alternates one driver tick with one world
 * step until the script quits, fails or runs out of frames. Results are read back from the log,
 * the failure text, the world's clock and a count of quit callbacks.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/Png.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/ScriptDriver.h"
#include "engine/ui/Input.h"
#include "tests/engine/platform/UiBuilders.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

using namespace testkit;

// Counts into an integer the test owns. The pointer starts null and the callback doesn't check it,
// so it has to be set before the world can quit.
struct QuitProbe : Component {
  int* quits = nullptr;
  void OnApplicationQuit() override { ++*quits; }
};

// Two panels with a button named "Ok" each, and a button that shows a popup.
void BuildPanels(World& w, int* quits) {
  Object* canvas = MakeCanvas(w);
  canvas->AddComponent<QuitProbe>()->quits = quits;
  // On the 1080-wide canvas the panels span x 20 to 520 and 560 to 1060, so they don't overlap.
  // PanelA is made first, which the test for ambiguous names relies on.
  for (auto [panel, x] : {std::pair{"PanelA", -270.f}, std::pair{"PanelB", 270.f}}) {
    Object* p = UiObject(w, canvas, panel, {0.5f, 0.5f}, {500, 600}, {x, 0});
    Fill(p, {0.9f, 0.9f, 0.9f, 1});
    std::string line = std::string(panel) + " ok";
    // The listener keeps its own copy of the line, because the local string is gone when the loop
    // goes round and the click comes much later.
    MakeButton(w, p, "Ok", "OK", {0.5f, 0.5f}, {300, 140}, {}, {0.3f, 0.5f, 0.9f, 1})
        ->onClick.AddListener([line] { Log::Info(line); });
  }
  Object* popup = UiObject(w, canvas, "Popup", {0.5f, 0.9f}, {400, 200});
  Fill(popup, {1, 1, 1, 1});
  popup->SetActive(false);
  Handle<Object> ph(popup);
  MakeButton(w, canvas, "Open", "Open", {0.5f, 0.1f}, {300, 140}, {}, {0.2f, 0.7f, 0.4f, 1})
      ->onClick.AddListener([ph] {
        if (Object* p = ph.get()) p->SetActive(true);
      });
}

TEST(ScriptParse, RejectsBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (Case c : {Case{"jump x", "line 1: unknown step jump"},
                 Case{"# fine\n\npress", "line 3: press takes one target"},
                 Case{"press \"Ok", "line 1: unclosed quote"},
                 Case{"wait soon", "line 1: bad seconds soon"},
                 Case{"wait 3 days", "line 1: wait takes seconds or \"N frames\""},
                 Case{"drag A", "line 1: drag takes two targets"},
                 Case{"waitlog", "line 1: waitlog needs a text"},
                 Case{"timeout -1", "line 1: timeout takes seconds"},
                 Case{"type", "line 1: type needs a text"},
                 Case{"type ab\\q", "line 1: type knows the escapes \\b, \\n and \\\\ only"}}) {
    auto r = ScriptDriver::Parse(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
  auto ok = ScriptDriver::Parse("press \"Top bar/Close\"\nwait 0.5s\nwait 2 frames\nwaitlog \"Stage loaded\"\nquit\n");
  ASSERT_TRUE(ok.ok()) << ok.error();
  // Stops the test on a wrong count, since the checks below index into the list.
  ASSERT_EQ(ok->size(), 5u);
  EXPECT_EQ((*ok)[0].args[0], "Top bar/Close");
  EXPECT_DOUBLE_EQ((*ok)[1].number, 0.5);
  EXPECT_EQ((*ok)[2].kind, ScriptDriver::Step::Kind::WaitFrames);
  EXPECT_EQ((*ok)[3].args[0], "Stage loaded");
}

class HeadlessScript : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformOptions o;
    o.headless = true;
    platform_ = std::make_unique<Platform>(o);
    ASSERT_TRUE(platform_->Open());
    BuildPanels(world_.world(), &quits_);
  }
  // Returns 1 when a step failed and 0 otherwise, so running out of maxFrames also gives 0. A
  // second call gets a new driver but goes on with the same world, log and clock.
  int Run(const std::string& script, int maxFrames = 2000) {
    auto steps = ScriptDriver::Parse(script);
    EXPECT_TRUE(steps.ok()) << steps.error();
    driver_ = std::make_unique<ScriptDriver>(std::move(steps.value()));
    world_->SetPlatform(platform_.get());
    for (int i = 0; i < maxFrames && !world_->quitRequested() && !driver_->failed(); ++i) {
      driver_->Tick(world_.world(), *platform_);
      world_.Step();
    }
    // Members are destroyed in reverse order, the platform before the world, so the world must not
    // be left holding a pointer to it.
    world_->SetPlatform(nullptr);
    return driver_->failed() ? 1 : 0;
  }
  // Declared before world_ and so destroyed after it: the probe inside the world points here.
  int quits_ = 0;
  HeadlessWorld world_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<ScriptDriver> driver_;
};

TEST_F(HeadlessScript, PressesByPathWaitsAndQuits) {
  EXPECT_EQ(Run("press PanelB/Ok\n"
                "waitlog PanelB ok\n"
                "press Open\n"
                "waitfor Popup\n"
                "wait 0.25\n"
                "screenshot nowhere.png\n"
                "quit\n"),
            0)
      << driver_->failure();
  EXPECT_TRUE(world_.log().Contains("PanelB ok"));
  EXPECT_FALSE(world_.log().Contains("PanelA ok"));
  // A screenshot step without a picture to take is logged and passed over; the script still
  // reaches its quit.
  EXPECT_TRUE(world_.log().Contains("screenshot nowhere.png skipped: headless"));
  EXPECT_TRUE(world_->FindActive("Popup"));
  EXPECT_EQ(quits_, 1);
  EXPECT_GE(world_->time().time, 0.25);
}

// A field's view of typing: the text of each frame, Backspace taking one
// letter back, Return logging what stands.
class TypedField : public Component {
 public:
  void Update() override {
    for (char c : Input::TextTyped()) {
      // A Backspace on an empty text fails this test and the two after it, so it is dropped rather
      // than added as a letter.
      if (c == '\b' && !text.empty())
        text.pop_back();
      else if (c == '\n')
        Log::Info("typed " + text);
      else if (c != '\b')
        text += c;
    }
  }
  std::string text;
};

TEST_F(HeadlessScript, TypeStepsReachTheInputAsTextBackspacesAndReturn) {
  auto* field = world_->CreateObject("Field")->AddComponent<TypedField>();
  // After C++ unescaping the script's first line types a b\c. The second adds x, takes back x and
  // c, then adds d, which leaves a b\d. The third sends Return, and the field logs that text.
  EXPECT_EQ(Run("type \"a b\\\\c\"\n"
                "type x\\b\\bd\n"
                "type \\n\n"
                "waitlog typed\n"
                "quit\n"),
            0)
      << driver_->failure();
  EXPECT_TRUE(world_.log().Contains("typed a b\\d")) << field->text;
}

TEST_F(HeadlessScript, AnAmbiguousNamePressesTheFirstInHierarchyOrder) {
  EXPECT_EQ(Run("press Ok\nwaitlog ok\nquit\n"), 0);
  EXPECT_TRUE(world_.log().Contains("PanelA ok"));
  EXPECT_FALSE(world_.log().Contains("PanelB ok"));
}

TEST_F(HeadlessScript, WaitlogOnlyCountsLinesAfterThePreviousMatch) {
  // Two presses of A log "PanelA ok" twice; a third waitlog must wait for a third line and time out.
  EXPECT_EQ(Run("timeout 0.5\npress PanelA/Ok\nwaitlog PanelA ok\npress PanelA/Ok\nwaitlog PanelA ok\n"
                "waitlog PanelA ok\nquit\n"),
            1);
  EXPECT_EQ(driver_->failure(), "script line 6: no log line with \"PanelA ok\"");
  EXPECT_EQ(world_.log().Count("PanelA ok"), 2u);
  EXPECT_EQ(quits_, 0);
}

TEST_F(HeadlessScript, MissingTargetsFailAfterTheTimeout) {
  EXPECT_EQ(Run("timeout 0.2\npress Nowhere/Ok\nquit\n"), 1);
  EXPECT_EQ(driver_->failure(), "script line 2: nothing to press at Nowhere/Ok");
  EXPECT_TRUE(world_.log().Contains("script line 2: nothing to press at Nowhere/Ok"));
  EXPECT_GE(world_->time().time, 0.2);
  // An inactive object is not there yet.
  EXPECT_EQ(Run("timeout 0.1\nwaitfor Popup\n"), 1);
}

TEST_F(HeadlessScript, DragMovesASliderAcrossFrames) {
  Object* canvas = world_->Roots().front();
  // Centred at x 540 and 800 wide, the track runs from 140 to 940, so a drag ending at 740 is 600
  // / 800 = 0.75 along it. Its height on the canvas is 0.75 * 1920 = 1440, clear of the panels,
  // which end at 1260.
  Object* track = UiObject(world_.world(), canvas, "Track", {0.5f, 0.75f}, {800, 80});
  Fill(track, {0.5f, 0.5f, 0.5f, 1});
  auto* slider = track->AddComponent<Slider>();
  int changes = 0;
  slider->onValueChanged.AddListener([&changes](float) { ++changes; });
  // From the track's left end to three quarters along it, in canvas coordinates.
  EXPECT_EQ(Run("drag 140,1440 740,1440\nquit\n"), 0);
  EXPECT_NEAR(slider->value(), 0.75f, 0.01f);
  // A pointer that jumped straight to the end would change the value only once or twice.
  EXPECT_GE(changes, 8) << "the value followed the pointer frame by frame";
}

class OffscreenScript : public OffscreenTest {
 protected:
  void SetUp() override { Open(540, 960); }
};

TEST_F(OffscreenScript, GameLoopRunsScriptAndWritesScreenshot) {
  int quits = 0;
  BuildPanels(world_.world(), &quits);
  TempDir dir;
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before the loop reads it. Nothing here makes the shots folder; writing the screenshot has to.
  std::ofstream(dir / "run.txt") << "press Open\nwaitfor Popup\nscreenshot " << (dir / "shots" / "popup.png").string()
                                 << "\nquit\n";
  RunOptions o;
  o.script = dir / "run.txt";
  o.maxFrames = 500;
  GameLoop loop(world_.world(), *platform_, o);
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(quits, 1);
  std::ifstream in(dir / "shots" / "popup.png", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto image = DecodePng(bytes);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 540);
  EXPECT_EQ(image->height, 960);
  // The popup (white, 400 x 200 at canvas (540, 1728)) shows in the picture.
  const auto* p = image->At(270, 96);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[2], 255);
}

TEST_F(OffscreenScript, TimedScreenshotEndsTheRun) {
#ifdef PLUMORA_SANITIZED
  // On two-core machines LeakSanitizer's tracer (clang 14) crashes at this
  // program's exit after this test, walking thread-local storage the GL driver
  // left behind; the test itself passes. The normal build runs it.
  GTEST_SKIP() << "LeakSanitizer cannot check this run's exit";
#endif
  int quits = 0;
  BuildPanels(world_.world(), &quits);
  TempDir dir;
  RunOptions o;
  o.screenshot = dir / "after.png";
  o.screenshotAfter = 0.1;
  o.maxFrames = 500;
  GameLoop loop(world_.world(), *platform_, o);
  // The loop's frames read the world's own clock; advance it as time passes.
  while (loop.Step()) world_.clock().Advance(1.0 / 60);
  EXPECT_EQ(loop.exitStatus(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "after.png"));
  EXPECT_GE(world_->time().time, 0.1);
  EXPECT_EQ(quits, 1);
}

TEST(HeadlessLoop, ScreenshotRequestFailsTheRun) {
  HeadlessWorld world;
  PlatformOptions po;
  po.headless = true;
  Platform platform(po);
  ASSERT_TRUE(platform.Open());
  RunOptions o;
  o.screenshot = "never.png";
  o.maxFrames = 10;
  GameLoop loop(world.world(), platform, o);
  // Unlike a script's screenshot step, which is skipped when headless, a screenshot asked for in
  // the options makes the run's status 1.
  EXPECT_EQ(loop.Run(), 1);
  EXPECT_TRUE(world.log().ContainsPart("not written: nothing is drawn headless"));
  EXPECT_FALSE(std::filesystem::exists("never.png"));
}

}  // namespace
}  // namespace plumora
