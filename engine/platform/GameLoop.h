#pragma once
// Runs a world on a platform until it quits: the frame loop, an optional
// script (ScriptDriver) and an optional timed screenshot after which the game
// quits. The application's main only parses its flags into RunOptions and
// hands over its world and platform.
//
// \threadsafety main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ScriptDriver.h"

namespace plumora {

struct RunOptions {
  std::filesystem::path script;      // empty: none
  std::filesystem::path screenshot;  // empty: none
  double screenshotAfter = 0;        // seconds of game time before the screenshot
  std::uint64_t maxFrames = 0;       // stop after this many frames (0: no limit)
};

class GameLoop {
 public:
  // `world` and `platform` must outlive the loop; the platform must be open.
  GameLoop(World& world, Platform& platform, RunOptions options = {});
  ~GameLoop();

  // Loads the script. \returns false (and logs why) when it cannot be read or parsed.
  bool Prepare();
  // One frame, with the script and screenshot bookkeeping around it.
  // \returns false once the run is over.
  bool Step();
  // Prepare, then Step until the run is over, one frame per display refresh
  // (Platform::refreshRate) at most. On the desktop it returns when the run
  // is over; on the web each Step runs in one animation frame of the
  // browser, and Run returns at once (the loop and everything it uses must
  // then stay alive: the web's main never returns into their destructors).
  // \returns the exit status: 0, or 1 when the script failed or the screenshot could not be written.
  int Run();

  int exitStatus() const { return status_; }
  ScriptDriver* script() { return driver_.get(); }

 private:
  World& world_;
  Platform& platform_;
  RunOptions options_;
  std::unique_ptr<ScriptDriver> driver_;
  bool screenshotRequested_ = false;
  int screenshotsBefore_ = 0;
  std::uint64_t frames_ = 0;
  int status_ = 0;
};

}  // namespace plumora
