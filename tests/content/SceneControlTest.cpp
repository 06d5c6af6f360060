/*
 * Drives SceneControl through a headless world and checks the timing and order of its screen
 * cover. The fixture builds two scenes and a cover that outlives a switch; the tests then ask for
 * a load, a bare cover or an uncovering and step the simulated clock to just before and just past
 * the half-second mark. The animator's triggers tell which animation was asked for, and an active
 * HereThing or ThereThing tells which scene is loaded.
 */
#include "content/SceneControl.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/World.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

// Two scenes, each with one object named after it, and a transition cover
// kept across switches. The cover's animator has no clips, so the triggers
// stay set and can be read.
class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Here", "There"})
      w->RegisterScene(name, [name](World& world) { world.CreateObject(std::string(name) + "Thing"); });
    ASSERT_TRUE(w->LoadScene("Here"));
    World::BuildScope scope(w.world());
    Object* root = w->CreateObject("Transition");
    w->DontDestroyOnLoad(root);
    cover = w->CreateObject("Cover", root);
    animator = cover->AddComponent<Animator>();
    // Starts hidden, so a cover that a test finds active was shown by SceneControl and not by the
    // setup.
    cover->SetActive(false);
    control = root->AddComponent<SceneControl>();
    control->transition = Handle<Animator>(animator);
  }

  double Now() { return w->time().time; }
  bool InScene(const char* name) { return w->FindActive(std::string(name) + "Thing") != nullptr; }

  testkit::HeadlessWorld w;
  Object* cover = nullptr;
  Animator* animator = nullptr;
  SceneControl* control = nullptr;
};

TEST_F(TransitionTest, ALoadCoversWaitsHalfASecondRunsTheActionThenSwitches) {
  ASSERT_EQ(SceneControl::Instance, control);
  // Left set on purpose: covering has to clear this stale End as well as set Start.
  animator->SetTrigger("End");  // an uncovering that had not played yet
  std::optional<double> ranAt;
  bool oldSceneThere = false;
  double asked = Now();
  control->OnLoadScene("There", [&] {
    ranAt = Now();
    oldSceneThere = InScene("Here");
  });
  EXPECT_TRUE(cover->activeSelf());
  EXPECT_TRUE(animator->IsTriggerSet("Start"));
  EXPECT_FALSE(animator->IsTriggerSet("End"));

  // Stops just short of the half second, so an action that ran too early is caught here.
  ASSERT_TRUE(w.RunUntil([&] { return Now() - asked >= 0.45; }));
  EXPECT_FALSE(ranAt) << "the action waits until the screen is covered";
  EXPECT_TRUE(InScene("Here"));
  ASSERT_TRUE(w.RunUntil([&] { return InScene("There"); }, 120));
  ASSERT_TRUE(ranAt);
  // The tolerance is 1.5 / 60 = 0.025 s, so a delay from 0.475 to 0.525 s passes.
  EXPECT_NEAR(*ranAt - asked, 0.5, 1.5 / 60);
  EXPECT_TRUE(oldSceneThere) << "the action runs before the old scene goes";
  EXPECT_FALSE(InScene("Here"));
  EXPECT_TRUE(cover->activeSelf()) << "the new scene uncovers the screen itself";
}

TEST_F(TransitionTest, CallLoadSceneCoversWithoutSwitching) {
  control->CallLoadScene();
  EXPECT_TRUE(cover->activeSelf());
  EXPECT_TRUE(animator->IsTriggerSet("Start"));
  // Twice the half-second wait, long enough for a wrongly started switch to show.
  w.RunSeconds(1);
  EXPECT_TRUE(InScene("Here"));
  EXPECT_TRUE(cover->activeSelf());
}

TEST_F(TransitionTest, UncoveringPlaysEndAndHidesTheCoverHalfASecondLater) {
  control->CallLoadScene();
  int uncovered = 0;
  bool hiddenFirst = false;
  control->onUncovered.AddListener([&] {
    ++uncovered;
    // Sampled inside the listener, because after the call the order of hiding and notifying could
    // no longer be told.
    hiddenFirst = !cover->activeSelf();
  });
  double asked = Now();
  control->CallEndLoadScene();
  EXPECT_TRUE(animator->IsTriggerSet("End"));
  EXPECT_FALSE(animator->IsTriggerSet("Start"));

  ASSERT_TRUE(w.RunUntil([&] { return Now() - asked >= 0.45; }));
  EXPECT_TRUE(cover->activeSelf()) << "shown while it fades";
  EXPECT_EQ(uncovered, 0);
  ASSERT_TRUE(w.RunUntil([&] { return !cover->activeSelf(); }, 10));
  EXPECT_NEAR(Now() - asked, 0.5, 1.5 / 60);
  EXPECT_EQ(uncovered, 1);
  EXPECT_TRUE(hiddenFirst) << "listeners run once the cover is hidden";
}

}  // namespace
}  // namespace plumora
