/*
 * Drives a run one frame at a time: Prepare loads the script, then each Step ticks it, looks after
 * the timed screenshot and runs World::Frame. A script or screenshot that fails during the run
 * sets status_ to 1 and goes through Platform::Quit, so the world still hears of the quit.
 */
#include "engine/platform/GameLoop.h"

#include "engine/core/Log.h"

namespace plumora {

GameLoop::GameLoop(World& world, Platform& platform, RunOptions options)
    : world_(world), platform_(platform), options_(std::move(options)) {
  world_.SetPlatform(&platform_);
}

GameLoop::~GameLoop() {
  // A platform installed since the constructor ran is left in place.
  if (world_.platform() == &platform_) world_.SetPlatform(nullptr);
}

bool GameLoop::Prepare() {
  if (options_.script.empty() || driver_) return true;
  auto steps = ScriptDriver::Load(options_.script);
  if (!steps) {
    Log::Error("script " + steps.error());
    status_ = 1;
    return false;
  }
  driver_ = std::make_unique<ScriptDriver>(std::move(steps.value()));
  return true;
}

bool GameLoop::Step() {
  if (world_.quitRequested()) return false;
  if (driver_) {
    driver_->Tick(world_, platform_);
    if (driver_->failed()) {
      status_ = 1;
      platform_.Quit(world_);
    }
  }
  if (!options_.screenshot.empty()) {
    if (!screenshotRequested_ && world_.time().time >= options_.screenshotAfter) {
      screenshotRequested_ = true;
      screenshotsBefore_ = platform_.screenshotsWritten();
      if (!platform_.RequestScreenshot(options_.screenshot)) {
        status_ = 1;
        platform_.Quit(world_);
      }
    } else if (screenshotRequested_ && !platform_.screenshotPending()) {
      // Judged in a later Step than the request: nothing pending and an unchanged count mean the
      // write failed.
      if (platform_.screenshotsWritten() == screenshotsBefore_) status_ = 1;
      platform_.Quit(world_);
    }
  }
  world_.Frame();
  ++frames_;
  if (options_.maxFrames && frames_ >= options_.maxFrames) return false;
  return !world_.quitRequested();
}

}  // namespace plumora
