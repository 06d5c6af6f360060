#pragma once
// What the scheduler keeps for one started routine. Internal to the engine.

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace plumora {

class World;

enum class RoutineWait { None, NextFrame, Seconds, EndOfFrame, Until, Ready, Routine };

struct RoutineState {
  std::uint64_t id = 0;
  World* world = nullptr;
  Handle<Component> owner;
  Routine::FrameHandle frame;
  RoutineWait wait = RoutineWait::None;
  std::uint64_t waitFrame = 0;   // the frame the wait began in
  std::uint64_t waitSerial = 0;  // order of waits, for end-of-frame waits
  double wakeTime = 0;
  std::function<bool()> until;
  std::uint64_t waitRoutine = 0;
  bool ownsChild = false;        // the awaited routine is this one's child: it dies with it
  bool running = false;
  bool killed = false;
  bool finished = false;
};

}  // namespace plumora
