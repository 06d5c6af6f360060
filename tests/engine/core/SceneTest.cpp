/*
 * Checks scene loading, frame time, random ranges and the replaceable local clock on a
 * HeadlessWorld. A scene is registered as a function that fills the world; loading by name runs
 * it, and an asynchronous load waits for the end of the frame to switch. Recorders show in which
 * order the old scene's last calls and the new scene's first ones happen. The random generator and
 * the clock are process-wide, so what a test sets there stays set until it is changed.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/engine/core/Recorder.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

using testing::Journal;
using testing::Recorder;

TEST(Scene, SingleModeLoadKeepsSurvivorsAndDestroysTheRest) {
  Journal j;
  testkit::HeadlessWorld w;
  w->RegisterScene("Start", [&](World& world) {
    Object* keep = world.CreateObject("GameControl");
    keep->AddComponent<Recorder>(&j, "keep");
    world.DontDestroyOnLoad(keep);
    world.CreateObject("Menu")->AddComponent<Recorder>(&j, "menu");
  });
  w->RegisterScene("MainMenu", [&](World& world) {
    world.CreateObject("List")->AddComponent<Recorder>(&j, "list");
  });
  ASSERT_TRUE(w->LoadScene("Start"));
  EXPECT_EQ(w->sceneName(), "Start");
  // Handles, not raw pointers: they turn false once their object is destroyed, so menu can still
  // be tested after the switch.
  Handle<Object> keep(w->FindActive("GameControl")), menu(w->FindActive("Menu"));

  auto load = w->LoadSceneAsync("MainMenu");
  ASSERT_NE(load, nullptr);
  EXPECT_FALSE(load->isDone);
  EXPECT_TRUE(menu) << "nothing changes until the frame ends";
  // Drops the Awake lines of the first load, so the comparison below covers just the frame that
  // switches.
  j.lines.clear();
  w.Step();
  EXPECT_TRUE(load->isDone);
  EXPECT_EQ(w->sceneName(), "MainMenu");
  EXPECT_TRUE(keep);
  EXPECT_FALSE(menu);
  EXPECT_NE(w->FindActive("List"), nullptr);
  // The frame ran the old scene, then the switch destroyed it, woke the new
  // one and started it: what its Start asks for is on its way a frame sooner.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"keep.Start", "menu.Start", "keep.Update", "menu.Update",
                                               "keep.LateUpdate", "menu.LateUpdate", "menu.OnDestroy",
                                               "list.Awake", "list.Start"}));
  j.lines.clear();
  w.Step();
  // No Start appears: keep had its own in the old scene, and list was started at the end of the
  // previous frame.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"keep.Update", "list.Update", "keep.LateUpdate", "list.LateUpdate"}));
}

TEST(Scene, UnknownSceneIsAnError) {
  testkit::HeadlessWorld w;
  EXPECT_EQ(w->LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_FALSE(w->LoadScene("Nowhere"));
  EXPECT_TRUE(w.log().Contains("scene 'Nowhere' is not registered"));
}

TEST(Scene, RoutineWaitingForALoadSurvivesWithItsOwner) {
  testkit::HeadlessWorld w;
  w->RegisterScene("A", [](World& world) { world.CreateObject("a"); });
  w->RegisterScene("B", [](World& world) { world.CreateObject("b"); });
  struct Flow : Component {
    std::vector<std::string> seen;
    Routine Go() {
      auto load = world().LoadSceneAsync("B");
      co_await WaitUntil([load] { return load->isDone; });
      seen.push_back(world().sceneName());
    }
  };
  w->LoadScene("A");
  Object* keeper = w->CreateObject("keeper");
  // Without this the switch to B would destroy the keeper along with scene A, and its routine
  // would be killed before it could record the name.
  w->DontDestroyOnLoad(keeper);
  auto* flow = keeper->AddComponent<Flow>();
  flow->StartRoutine(flow->Go());
  w.Step(3);
  EXPECT_EQ(flow->seen, (std::vector<std::string>{"B"}));
  EXPECT_EQ(w->FindActive("a"), nullptr);
}

TEST(Time, FixedStepClockDrivesDeltaTimeAndFrames) {
  testkit::HeadlessWorld w(0.25f);
  w.Step(4);
  EXPECT_FLOAT_EQ(w->time().deltaTime, 0.25f);
  // 0.25 has an exact binary form, so four steps add up to 1.0 without rounding.
  EXPECT_DOUBLE_EQ(w->time().time, 1.0);
  EXPECT_EQ(w->time().frameCount, 4u);
  w.clock().Advance(10);  // a stalled frame is capped
  w->Frame();
  EXPECT_LE(w->time().deltaTime, 0.25f);
}

TEST(Random, HalfOpenRangeAndSeeding) {
  struct Case {
    int lo, hi;
  };
  for (Case c : {Case{0, 1}, Case{3, 7}, Case{-5, 5}}) {
    std::set<int> seen;
    // The widest range has 10 values, so the chance that 2000 draws miss one is negligible.
    for (int i = 0; i < 2000; ++i) {
      int v = Random::Range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.hi - c.lo)) << "every value is drawn";
  }
  // An empty range has no value to draw and gives its lower bound.
  EXPECT_EQ(Random::Range(4, 4), 4);
  Random::Seed(99);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 1000));
  Random::Seed(99);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 1000), first[i]);
}

TEST(Random, LocalClockIsInjectable) {
  auto fixed = std::chrono::system_clock::time_point(std::chrono::hours(1000));
  LocalClock::Set([fixed] { return fixed; });
  EXPECT_EQ(LocalClock::Now(), fixed);
  // Null brings back the real clock, which also keeps the fixed time from reaching later tests.
  // That fixed time lies 1000 hours, under 42 days, after the clock's epoch, so the present is
  // later.
  LocalClock::Set(nullptr);
  EXPECT_GT(LocalClock::Now(), fixed);
}

}  // namespace
}  // namespace plumora
