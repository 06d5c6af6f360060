/*
 * Checks scrolling by held buttons: a press moves the content one step at once and one more each
 * frame, until Stop is called or the bar stands at the end the press heads for. Each test builds a
 * Scroll, presses through MoveNext or MovePrev, steps the world frame by frame, then reads the
 * content's position, the animators' trigger history and the number of running routines. Position
 * and routines carry over from press to press, so each case needs a fresh Scroll.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/testkit/HeadlessWorld.h"
#include "widgets/ScrollControl.h"

namespace plumora {
namespace {

using ::testing::ElementsAre;

// The bar is not tied to a scroll view, so its value stays where a test puts it, however far the
// content moves. That lets a test choose when the end is reached.
struct Scroll {
  testkit::HeadlessWorld w;
  Object* content = nullptr;
  Scrollbar* bar = nullptr;
  Animator* next = nullptr;
  Animator* prev = nullptr;
  ScrollControl* control = nullptr;
  explicit Scroll(Direction direction, float value) {
    content = w->CreateObject("Content");
    // Starts off zero in depth, so a step that overwrote z instead of adding to it would show in
    // Moved.
    content->localPosition = {0, 0, 2};
    bar = w->CreateObject("Bar")->AddComponent<Scrollbar>();
    bar->SetValueWithoutNotify(value);
    next = w->CreateObject("Next")->AddComponent<Animator>();
    prev = w->CreateObject("Prev")->AddComponent<Animator>();
    control = w->CreateObject("Scroll")->AddComponent<ScrollControl>();
    control->content = content->handle();
    control->bar = Handle<Scrollbar>(bar);
    control->direction = direction;
    control->nextBtn = Handle<Animator>(next);
    control->preBtn = Handle<Animator>(prev);
  }
  Vec3 Moved() const { return content->localPosition - Vec3{0, 0, 2}; }
};

// One press, watched for its first step (at once) and the next frame.
TEST(ScrollControl, DirectionsAndEnds) {
  struct Case {
    const char* name;
    Direction direction;
    bool next;
    float value;
    Vec3 step;      // the content's move in one step
    bool atEnd;     // the first step finds the end
  };
  // Which bar value is the end depends on direction and button: vertical next stops at 0 and prev
  // at 1, horizontal next at 1 and prev at 0. Standing at the opposite end stops nothing.
  const Case cases[] = {
      {"vertical next, middle", Direction::Vertical, true, 0.5f, {0, 0.1f, 0}, false},
      {"vertical next, bottom end", Direction::Vertical, true, 0.f, {0, 0.1f, 0}, true},
      {"vertical next, at the top", Direction::Vertical, true, 1.f, {0, 0.1f, 0}, false},
      {"vertical prev, middle", Direction::Vertical, false, 0.5f, {0, -0.1f, 0}, false},
      {"vertical prev, top end", Direction::Vertical, false, 1.f, {0, -0.1f, 0}, true},
      {"vertical prev, at the bottom", Direction::Vertical, false, 0.f, {0, -0.1f, 0}, false},
      {"horizontal next, middle", Direction::Horizental, true, 0.5f, {-0.1f, 0, 0}, false},
      {"horizontal next, right end", Direction::Horizental, true, 1.f, {-0.1f, 0, 0}, true},
      {"horizontal next, at the left", Direction::Horizental, true, 0.f, {-0.1f, 0, 0}, false},
      {"horizontal prev, left end", Direction::Horizental, false, 0.f, {0.1f, 0, 0}, true},
      {"horizontal prev, at the right", Direction::Horizental, false, 1.f, {0.1f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scroll s(c.direction, c.value);
    if (c.next) s.control->MoveNext(); else s.control->MovePrev();
    // The full step is expected even at the end, because the content moves before the bar is
    // looked at.
    EXPECT_EQ(s.Moved(), c.step);
    EXPECT_EQ(s.control->isMoving, !c.atEnd);
    Animator* pressed = c.next ? s.next : s.prev;
    Animator* other = c.next ? s.prev : s.next;
    if (c.atEnd) {
      // Stop ran inside the step; the press's own looks come after it.
      EXPECT_THAT(pressed->history(), ElementsAre("reset Active", "set InActive", "set Active", "reset InActive"));
      // Stop resets both buttons, so the one not pressed gets its two triggers as well, but none
      // of the press's own.
      EXPECT_THAT(other->history(), ElementsAre("reset Active", "set InActive"));
    } else {
      EXPECT_THAT(pressed->history(), ElementsAre("set Active", "reset InActive"));
      EXPECT_TRUE(other->history().empty());
    }
    // A routine that found the end in its first step still counts as running until the next frame.
    EXPECT_EQ(s.w->RunningRoutineCount(), 1u);

    s.w.Step();
    EXPECT_EQ(s.Moved(), c.atEnd ? c.step : c.step * 2);
    EXPECT_EQ(s.w->RunningRoutineCount(), c.atEnd ? 0u : 1u);
  }
}

TEST(ScrollControl, TenFramesAtTheDefaultSpeedMoveOneUnitThenReleaseStops) {
  Scroll s(Direction::Vertical, 0.5f);
  EXPECT_FLOAT_EQ(s.control->speed, 0.1f);
  s.control->MoveNext();  // step 1
  // The press itself made step 1, so nine frames bring it to ten: 10 x 0.1 = 1 unit.
  s.w.Step(9);            // steps 2..10
  EXPECT_NEAR(s.Moved().y, 1.0f, 1e-5f);
  EXPECT_EQ(s.Moved().x, 0);
  EXPECT_EQ(s.Moved().z, 0);

  // Drops the press's triggers, so the lists below hold only what Stop did.
  s.next->ClearHistory();
  s.control->Stop();
  EXPECT_THAT(s.next->history(), ElementsAre("reset Active", "set InActive"));
  EXPECT_THAT(s.prev->history(), ElementsAre("reset Active", "set InActive"));
  float y = s.content->localPosition.y;
  // No further step is made, and the routine is gone once frames have run.
  s.w.Step(3);
  EXPECT_EQ(s.content->localPosition.y, y);
  EXPECT_EQ(s.w->RunningRoutineCount(), 0u);
}

TEST(ScrollControl, ASecondPressDoublesTheSpeedUntilStop) {
  Scroll s(Direction::Vertical, 0.5f);
  s.control->MovePrev();
  // A second press does not replace the first: each runs its own routine, so the two first steps
  // give -0.2 at once and the next frame adds another -0.2.
  s.control->MovePrev();
  EXPECT_NEAR(s.Moved().y, -0.2f, 1e-6f);
  s.w.Step();
  EXPECT_NEAR(s.Moved().y, -0.4f, 1e-6f);
  EXPECT_EQ(s.w->RunningRoutineCount(), 2u);
  // One call ends both routines.
  s.control->Stop();
  s.w.Step();
  EXPECT_NEAR(s.Moved().y, -0.4f, 1e-6f);
  EXPECT_EQ(s.w->RunningRoutineCount(), 0u);
}

TEST(ScrollControl, StopsByItselfWhenTheBarReachesTheEnd) {
  Scroll s(Direction::Vertical, 0.3f);
  s.control->MoveNext();
  s.w.Step(2);
  s.bar->SetValueWithoutNotify(0);  // the list's scroll view reports the bottom
  s.w.Step();                       // this step still moves
  EXPECT_FALSE(s.control->isMoving);
  // Four steps of 0.1: one at the press, two in the frames before the bar changed and one in the
  // frame that found the end.
  EXPECT_NEAR(s.Moved().y, 0.4f, 1e-6f);
  s.w.Step();
  EXPECT_NEAR(s.Moved().y, 0.4f, 1e-6f);
  EXPECT_TRUE(s.next->IsTriggerSet("InActive"));
  // Here the stop comes frames after the press, so its triggers are the last ones set. When the
  // first step finds the end, the press sets Active after Stop and the button ends the other way
  // round.
  EXPECT_FALSE(s.next->IsTriggerSet("Active"));
}

TEST(ScrollControl, MissingAnimatorsAreSkipped) {
  Scroll s(Direction::Horizental, 0.f);
  s.control->nextBtn.reset();
  s.control->preBtn.reset();
  // Starting at the end runs the looks of both the press and Stop within one call, so both are
  // tried without animators.
  s.control->MovePrev();  // at the left end: stops in its first step
  EXPECT_FALSE(s.control->isMoving);
  EXPECT_EQ(s.Moved(), (Vec3{0.1f, 0, 0}));
}

}  // namespace
}  // namespace plumora
