#pragma once
// Resumable routines on C++20 coroutines.
//
//   Routine Blink(int times) { for (int i = 0; i < times; ++i) { Toggle(); co_await WaitSeconds(0.5f); } }
//   StartRoutine(Blink(3));       // from a component: the first step runs at once
//
// A routine belongs to the component that started it and never outlives it:
// destroying the owner (or StopRoutine / StopAllRoutines) destroys the
// coroutine frame without resuming it. Routines are member functions or free
// functions taking their arguments by value; never capture by reference in a
// coroutine lambda.
//
// Awaitables (only inside a Routine):
//   co_await NextFrame();            resume in the next frame, after Update
//   co_await WaitSeconds(s);         resume once s seconds of game time have passed
//   co_await EndOfFrame();           resume after drawing, this frame
//   co_await WaitUntil(predicate);   resume in the first later frame where it holds
//   co_await WaitReady(predicate);   resume as soon as it holds: still in this frame's
//                                    routine pass when it holds by then (a wait begun
//                                    in this frame included), else in the first later
//                                    frame where it holds. Never at once: the code
//                                    after the StartRoutine call that began it runs first.
//   co_await SomeRoutine(args);      run it on the same owner and wait for its end
//                                    (the awaiting routine goes on in the frame it ends)
//   co_await WaitFor(handle);        wait for a routine started elsewhere to end
//
// \threadsafety main thread only.

#include "engine/core/Coroutine.h"
#include <cstdint>
#include <functional>

namespace plumora {

struct RoutineState;

// Identifies a started routine. Default-constructed: no routine.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;  // set when the routine is started
    Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using FrameHandle = co::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : frame_(other.frame_) { other.frame_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  // A routine that was never started is destroyed without running.
  ~Routine();

  // Gives up ownership of the coroutine frame (the world takes it).
  FrameHandle Release() {
    FrameHandle f = frame_;
    frame_ = {};
    return f;
  }

  // Awaiting a routine runs it as a child on the awaiting routine's owner.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(FrameHandle parent);
  void await_resume() const noexcept {}

 private:
  explicit Routine(FrameHandle frame) : frame_(frame) {}
  FrameHandle frame_;
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::FrameHandle h) const;
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::FrameHandle h) const;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::FrameHandle h) const;
  void await_resume() const noexcept {}
};

struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::FrameHandle h);
  void await_resume() const noexcept {}
};

// A chain of steps, each waiting for a result that is already there (a
// transfer fetched ahead, a bundle decoded meanwhile), takes one frame rather
// than a frame per step; the steps still run in the order they would have.
struct WaitReady {
  explicit WaitReady(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::FrameHandle h);
  void await_resume() const noexcept {}
};

struct WaitFor {
  explicit WaitFor(RoutineHandle r) : routine(r) {}
  RoutineHandle routine;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::FrameHandle h) const;
  void await_resume() const noexcept {}
};

}  // namespace plumora
