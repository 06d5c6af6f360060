/*
 * Records in a routine's RoutineState what it is waiting for, so that the World's scheduling
 * passes can decide when to resume it. Each awaitable's await_suspend fills in the wait kind and
 * its data, and the two that wait for another routine return false to carry on without suspending.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/RoutineState.h"
#include "engine/core/World.h"

namespace plumora {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrowing is how the current exception's type is found. Nothing leaves this handler, so the
    // routine then counts as finished and its waiters go on.
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("routine ended by an unknown exception");
  }
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (frame_) frame_.destroy();
    frame_ = other.frame_;
    other.frame_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (frame_) frame_.destroy();
}

bool Routine::await_suspend(FrameHandle parent) {
  RoutineState& ps = *parent.promise().state;
  World& world = World::Of(ps);
  RoutineHandle child = world.StartRoutine(ps.owner.get(), std::move(*this));
  if (!world.IsRoutineRunning(child)) return false;  // finished in its first step: go on
  // Set only now, because StartRoutine has already run the child's first step, during which the
  // parent is still marked as running.
  ps.wait = RoutineWait::Routine;
  ps.waitRoutine = child.id;
  // Lets World::Kill reach the child when the parent is stopped.
  ps.ownsChild = true;
  ps.waitFrame = ps.world->time().frameCount;
  return true;
}

void NextFrame::await_suspend(Routine::FrameHandle h) const {
  RoutineState& s = *h.promise().state;
  s.wait = RoutineWait::NextFrame;
  s.waitFrame = s.world->time().frameCount;
}

void WaitSeconds::await_suspend(Routine::FrameHandle h) const {
  RoutineState& s = *h.promise().state;
  s.wait = RoutineWait::Seconds;
  s.waitFrame = s.world->time().frameCount;
  // Begun at time 2.0 with 0.5 seconds, the wait ends in the first later frame whose time is at
  // least 2.5.
  s.wakeTime = s.world->time().time + seconds;
}

void EndOfFrame::await_suspend(Routine::FrameHandle h) const {
  RoutineState& s = *h.promise().state;
  s.wait = RoutineWait::EndOfFrame;
  s.waitFrame = s.world->time().frameCount;
  // ResumeEndOfFrame takes the counter as its limit when it starts, so a wait begun during that
  // pass gets a higher serial and is left for the next frame.
  s.waitSerial = ++s.world->waitSerial_;
}

void WaitUntil::await_suspend(Routine::FrameHandle h) {
  RoutineState& s = *h.promise().state;
  s.wait = RoutineWait::Until;
  s.waitFrame = s.world->time().frameCount;
  s.until = std::move(predicate);
}

void WaitReady::await_suspend(Routine::FrameHandle h) {
  RoutineState& s = *h.promise().state;
  s.wait = RoutineWait::Ready;
  s.waitFrame = s.world->time().frameCount;
  s.until = std::move(predicate);
  s.world->NoteReadyWait();
}

bool WaitFor::await_suspend(Routine::FrameHandle h) const {
  RoutineState& s = *h.promise().state;
  if (!s.world->IsRoutineRunning(routine)) return false;
  s.wait = RoutineWait::Routine;
  s.waitRoutine = routine.id;
  s.ownsChild = false;
  s.waitFrame = s.world->time().frameCount;
  return true;
}

}  // namespace plumora
