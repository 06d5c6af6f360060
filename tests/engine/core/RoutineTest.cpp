/*
 * Checks when routines run within a frame by comparing the exact order of journal lines.
 * StartRoutine runs a body at once up to its first wait; HeadlessWorld::Step then drives frames in
 * which Update, resumed routines, LateUpdate and end-of-frame waits follow in that order. Walker
 * supplies the routine bodies and shares its journal with the test, which may add lines of its
 * own. Where only routine lines matter the walker is disabled, which silences Update and
 * LateUpdate but leaves its routines running. Frames are numbered from 1, the first one stepped.
 */
#include <gtest/gtest.h>

#include "engine/core/Routine.h"
#include "tests/engine/core/Recorder.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

using testing::Journal;
using testkit::HeadlessWorld;

// A component whose Update and LateUpdate write to the journal, and whose
// routines are member functions as game code writes them.
class Walker : public Component {
 public:
  explicit Walker(Journal* j) : j_(j) {}
  void Update() override { j_->Add("Update"); }
  void LateUpdate() override { j_->Add("LateUpdate"); }

  // Takes the tag by value because the coroutine outlives the call: a reference to a temporary
  // would dangle after the first suspension. With "s" and 2 it logs s0 when started, s1 one frame
  // later and s.end in the frame after that.
  Routine Steps(std::string tag, int n) {
    for (int i = 0; i < n; ++i) {
      j_->Add(tag + std::to_string(i));
      co_await NextFrame();
    }
    j_->Add(tag + ".end");
  }
  Routine AtEnd(std::string tag) {
    j_->Add(tag + ".begin");
    co_await EndOfFrame();
    j_->Add(tag + ".endOfFrame");
    co_await EndOfFrame();
    j_->Add(tag + ".endOfFrame2");
  }
  Routine Sleep(double seconds) {
    co_await WaitSeconds(seconds);
    j_->Add("woke at frame " + std::to_string(world().time().frameCount));
  }
  // The flag is read through the pointer in later frames, so it must stay alive as long as the
  // routine can run.
  Routine Until(bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    j_->Add("condition held at frame " + std::to_string(world().time().frameCount));
  }
  // One step of a chain: waits for its result, logs, and starts the next step.
  Routine Link(int step, int last, bool* result) {
    // Suspends even when the result is already there, so this link never logs from inside the
    // StartRoutine call that began it.
    co_await WaitReady([result] { return *result; });
    j_->Add("link" + std::to_string(step) + " at frame " + std::to_string(world().time().frameCount));
    if (step < last) {
      StartRoutine(Link(step + 1, last, result));
      j_->Add("after starting link" + std::to_string(step + 1));
    }
  }
  Routine Parent() {
    j_->Add("parent.begin");
    co_await Steps("child", 2);
    j_->Add("parent.after child");
    // Instant never suspends, so awaiting it takes no frame: "instant" and "parent.end" come out
    // in the same frame as "child.end".
    co_await Instant();
    j_->Add("parent.end");
  }
  Routine Instant() {
    j_->Add("instant");
    // Makes this function a coroutine; with no co_ keyword in it, it would be a plain function
    // that returns no Routine.
    co_return;
  }
  Routine Throws() {
    // Waits first so that the exception is thrown while a frame resumes the routine, not inside
    // StartRoutine.
    co_await NextFrame();
    throw std::runtime_error("boom");
  }
  Routine StopsItself() {
    j_->Add("before stop");
    // Called from inside the running body. A coroutine can only be left at a suspension point, so
    // the lines up to the next co_await still run.
    StopAllRoutines();
    j_->Add("rest of the step still runs");
    co_await NextFrame();
    j_->Add("never");
  }

 private:
  Journal* j_;
};

// Members are destroyed in reverse order, so the journal outlives the world and the walker that
// writes to it.
struct Fixture {
  Journal j;
  HeadlessWorld w;
  Walker* walker;
  Fixture() { walker = w->CreateObject("walker")->AddComponent<Walker>(&j); }
};

TEST(Routine, FirstStepRunsAtOnceThenOncePerFrameAfterUpdate) {
  Fixture f;
  RoutineHandle h = f.walker->StartRoutine(f.walker->Steps("s", 2));
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"s0"}));
  EXPECT_TRUE(f.walker->IsRoutineRunning(h));
  f.w.Step(3);
  // Frame 1 gives Update, s1, LateUpdate and frame 2 gives Update, s.end, LateUpdate. By frame 3
  // the routine is over and only the component's own calls remain.
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"s0", "Update", "s1", "LateUpdate", "Update", "s.end",
                                                 "LateUpdate", "Update", "LateUpdate"}));
  EXPECT_FALSE(f.walker->IsRoutineRunning(h));
}

TEST(Routine, StartedDuringUpdateWaitsForTheNextFrame) {
  Journal j;
  HeadlessWorld w;
  struct Starter : Walker {
    using Walker::Walker;
    bool done = false;
    void Update() override {
      Walker::Update();
      if (!done) {
        done = true;
        // Logs r0 at once, inside Update. The routine pass of the same frame must then leave the
        // new routine alone, or r.end would appear before the first LateUpdate.
        StartRoutine(Steps("r", 1));
      }
    }
  };
  w->CreateObject("o")->AddComponent<Starter>(&j);
  w.Step(2);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Update", "r0", "LateUpdate", "Update", "r.end", "LateUpdate"}));
}

TEST(Routine, EndOfFrameRunsAfterLateUpdateEachFrame) {
  Fixture f;
  f.walker->StartRoutine(f.walker->AtEnd("e"));
  f.w.Step(2);
  // The second EndOfFrame is awaited while end-of-frame waits are being resumed, and still holds
  // until the next frame's end.
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"e.begin", "Update", "LateUpdate", "e.endOfFrame", "Update",
                                                 "LateUpdate", "e.endOfFrame2"}));
}

TEST(Routine, WaitSecondsAndWaitUntil) {
  Journal j;
  HeadlessWorld w(0.1f);
  auto* walker = w->CreateObject("o")->AddComponent<Walker>(&j);
  walker->enabled = false;  // keep the journal to routine lines
  bool flag = false;
  walker->StartRoutine(walker->Sleep(0.5));
  walker->StartRoutine(walker->Until(&flag));
  w.Step(3);
  flag = true;
  w.Step(5);
  // With 0.1 s a frame, the 0.5 s sleep ends in frame 5. The flag is set after three frames, so
  // frame 4 is the first to see it, and that line comes first although Sleep was started earlier.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"condition held at frame 4", "woke at frame 5"}));
}

// Steps whose results are already there all run in one frame, in the order a
// frame per step would run them; the code after StartRoutine always runs
// before the step it began. Nothing else is resumed twice in that frame.
TEST(Routine, WaitReadyTakesEveryReadyStepInOneFrame) {
  Fixture f;
  f.walker->enabled = false;  // keep the journal to routine lines
  bool result = true;
  f.walker->StartRoutine(f.walker->Steps("tick", 3));
  f.walker->StartRoutine(f.walker->Link(1, 3, &result));
  f.j.Add("after starting link1");
  f.w.Step(1);
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"tick0", "after starting link1", "tick1", "link1 at frame 1",
                                                 "after starting link2", "link2 at frame 1", "after starting link3",
                                                 "link3 at frame 1"}));
  f.w.Step(1);
  EXPECT_EQ(f.j.lines.back(), "tick2") << "a frame wait still takes a frame";
}

// A result that is not there yet is waited for as WaitUntil waits, and the
// chain goes on in the frame it arrives.
TEST(Routine, WaitReadyGoesOnInTheFrameItsResultArrives) {
  Fixture f;
  f.walker->enabled = false;
  bool result = false;
  f.walker->StartRoutine(f.walker->Link(1, 2, &result));
  f.w.Step(3);
  EXPECT_TRUE(f.j.lines.empty());
  result = true;
  f.w.Step(1);
  EXPECT_EQ(f.j.lines,
            (std::vector<std::string>{"link1 at frame 4", "after starting link2", "link2 at frame 4"}));
}

TEST(Routine, AwaitingARoutineRunsItAsAChild) {
  Fixture f;
  f.walker->enabled = false;
  f.walker->StartRoutine(f.walker->Parent());
  // The child's first step also runs inside StartRoutine, since nothing has suspended before it.
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"parent.begin", "child0"}));
  f.w.Step(3);
  // Frame 1 logs child1. Frame 2 ends the child and carries the parent through to its end, so the
  // third frame adds nothing.
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"parent.begin", "child0", "child1", "child.end",
                                                 "parent.after child", "instant", "parent.end"}));
  EXPECT_EQ(f.w->RunningRoutineCount(), 0u);
}

TEST(Routine, StoppingAParentStopsTheChildItAwaits) {
  Fixture f;
  f.walker->enabled = false;
  RoutineHandle parent = f.walker->StartRoutine(f.walker->Parent());
  f.w.Step();
  // Only the parent's handle is given, while the child is the one suspended in NextFrame. Left
  // running, the child would log child.end in the next frame.
  f.walker->StopRoutine(parent);
  f.w.Step(3);
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"parent.begin", "child0", "child1"}));
  EXPECT_EQ(f.w->RunningRoutineCount(), 0u);
}

TEST(Routine, StopOneOrAllAndKilledFramesNeverResume) {
  Fixture f;
  f.walker->enabled = false;
  RoutineHandle a = f.walker->StartRoutine(f.walker->Steps("a", 5));
  f.walker->StartRoutine(f.walker->Steps("b", 5));
  f.w.Step();
  f.walker->StopRoutine(a);
  f.w.Step();
  f.walker->StopAllRoutines();
  f.w.Step(3);
  // One frame passes with both routines, one with b alone, and three after everything was stopped:
  // hence a1 and b1, then b2, then nothing.
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"a0", "b0", "a1", "b1", "b2"}));
}

TEST(Routine, KilledWithItsOwner) {
  Fixture f;
  f.walker->enabled = false;
  bool flag = false;
  f.walker->StartRoutine(f.walker->Steps("s", 10));
  f.walker->StartRoutine(f.walker->Until(&flag));
  f.walker->StartRoutine(f.walker->AtEnd("e"));
  f.w->Destroy(&f.walker->object());
  f.w.Step();  // routines still run this frame: the destroy happens at its end
  // Set only once the owner is gone, so an Until routine that had survived would give itself away
  // with a "condition held" line.
  flag = true;
  f.w.Step(5);
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"s0", "e.begin", "s1", "e.endOfFrame"}));
  EXPECT_EQ(f.w->RunningRoutineCount(), 0u);
}

TEST(Routine, StoppingItselfEndsAtTheNextSuspension) {
  Fixture f;
  f.walker->enabled = false;
  RoutineHandle h = f.walker->StartRoutine(f.walker->StopsItself());
  // The stop counts at once: the handle is already not running when StartRoutine returns, although
  // the body went on to its co_await.
  EXPECT_FALSE(f.walker->IsRoutineRunning(h));
  f.w.Step(2);
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"before stop", "rest of the step still runs"}));
}

TEST(Routine, AnExceptionEndsOnlyThatRoutine) {
  Fixture f;
  f.walker->enabled = false;
  RoutineHandle bad = f.walker->StartRoutine(f.walker->Throws());
  // Started after the throwing routine and so resumed after it: the frame has to carry on past the
  // exception for this one to advance.
  f.walker->StartRoutine(f.walker->Steps("ok", 2));
  f.w.Step(3);
  EXPECT_FALSE(f.walker->IsRoutineRunning(bad));
  EXPECT_TRUE(f.w.log().Contains("routine ended by an exception: boom"));
  EXPECT_EQ(f.j.lines.back(), "ok.end");
}

TEST(Routine, WaitForARoutineStartedElsewhere) {
  Fixture f;
  f.walker->enabled = false;
  RoutineHandle worker = f.walker->StartRoutine(f.walker->Steps("w", 2));
  struct Waiter : Component {
    Journal* j = nullptr;
    Routine Wait(RoutineHandle h) {
      co_await WaitFor(h);
      j->Add("waited");
    }
  };
  auto* waiter = f.w->CreateObject("waiter")->AddComponent<Waiter>();
  // Wait uses j once the worker has ended, so it must be set before the frames run.
  waiter->j = &f.j;
  waiter->StartRoutine(waiter->Wait(worker));
  f.w.Step(4);
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"w0", "w1", "w.end", "waited"}));
}

// Nested awaits cost no frames of their own: a parent goes on in the frame its
// child ends, however deep the chain.
Routine WaitFrames(int frames) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
}
// Each level above 1 only awaits the next one down, so the total wait is leafFrames whatever the
// depth. A handover that cost a frame would make deeper chains end later.
Routine Chain(int levels, int leafFrames) {
  if (levels <= 1) {
    co_await WaitFrames(leafFrames);
  } else {
    co_await Chain(levels - 1, leafFrames);
  }
}
Routine Repeat(World* world, int times, int levels, int leafFrames, std::uint64_t* endFrame) {
  for (int i = 0; i < times; ++i) co_await Chain(levels, leafFrames);
  *endFrame = world->time().frameCount;
}

TEST(Routine, NestedAwaitsEndInTheFramesTheyWaitFor) {
  struct Case {
    int times, levels, leafFrames;
    std::uint64_t endFrame;
  };
  // The expected end is times * leafFrames, with levels left out of it: {2, 3, 2, 4} waits 2
  // frames twice through three levels and ends in frame 4.
  const Case cases[] = {
      {1, 1, 1, 1}, {3, 1, 1, 3}, {3, 2, 1, 3}, {3, 3, 1, 3}, {1, 3, 4, 4}, {2, 3, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.times << " times " << c.levels << " levels of " << c.leafFrames);
    Fixture f;
    f.walker->enabled = false;
    std::uint64_t endFrame = 0;
    f.walker->StartRoutine(Repeat(&f.w.world(), c.times, c.levels, c.leafFrames, &endFrame));
    f.w.Step(12);
    EXPECT_EQ(endFrame, c.endFrame);
    EXPECT_EQ(f.w->RunningRoutineCount(), 0u);
  }
}

TEST(Routine, WaitForGoesOnInTheFrameTheAwaitedRoutineEnds) {
  // The waiter is started first, so it is checked before the worker each frame.
  Fixture f;
  f.walker->enabled = false;
  struct Waiter : Component {
    std::uint64_t endFrame = 0;
    // Takes a pointer because the worker is started after this routine. The NextFrame below delays
    // reading the handle until the test has filled it in.
    Routine Wait(RoutineHandle* h) {
      co_await NextFrame();
      co_await WaitFor(*h);
      endFrame = world().time().frameCount;
    }
  };
  auto* waiter = f.w->CreateObject("waiter")->AddComponent<Waiter>();
  RoutineHandle worker;
  waiter->StartRoutine(waiter->Wait(&worker));
  worker = f.walker->StartRoutine(f.walker->Steps("w", 3));
  f.w.Step(6);
  EXPECT_EQ(f.j.lines, (std::vector<std::string>{"w0", "w1", "w2", "w.end"}));
  // The worker logs w1, w2 and w.end in frames 1, 2 and 3. The waiter's check in frame 3 comes
  // before the worker ends, so a single check per frame would give 4.
  EXPECT_EQ(waiter->endFrame, 3u);
}

TEST(Routine, NotStartedRoutineIsDestroyedWithoutRunning) {
  Fixture f;
  { Routine r = f.walker->Steps("never", 1); }
  // Calling Steps only builds a suspended coroutine, and the closing brace destroyed it; a body
  // that ran on the call would have logged never0.
  EXPECT_TRUE(f.j.lines.empty());
}

}  // namespace
}  // namespace plumora
