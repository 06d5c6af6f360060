#pragma once
// Drives a running game from a text file of steps, the way a person would:
// real pointer taps and drags at objects' places on screen, waits, screenshots.
// End-to-end tests and anyone checking the game by hand use it; it works in a
// window, offscreen and headless (presses still go through the platform's
// pointer path to the interface).
//
// One step per line; "#" starts a comment; a name with spaces goes in double
// quotes. TARGET is an object name, a path of names when a name is not unique
// ("Panel/Ok": an active object Ok whose parent is Panel), or canvas
// coordinates "x,y".
//   press TARGET          tap at the centre of the target's rectangle
//   drag TARGET TARGET    press at the first, move over several frames, release at the second
//   type TEXT...          types the text (the rest of the line; quotes optional) into
//                         the field that takes text, as the system's text input would;
//                         \b is a Backspace press, \n Return, \\ a backslash
//   wait N | wait Ns | wait N frames
//   waitlog TEXT...       until a log line containing TEXT appears (after the
//                         previous waitlog's line)
//   waitfor TARGET        until the object exists and is active
//   screenshot FILE       writes the next frame as PNG (headless: noted in the log, skipped)
//   timeout N             seconds a wait or a press may wait for its target (default 30)
//   quit                  asks the game to quit (OnApplicationQuit runs)
// A wait that times out or a target that never appears fails the script: an
// error line "script line N: ..." is logged and the driver stops.
//
// \threadsafety main thread only (log lines may arrive from any thread).

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/io/Result.h"

namespace plumora {

class Platform;

class ScriptDriver {
 public:
  struct Step {
    enum class Kind { Press, Drag, Type, WaitSeconds, WaitFrames, WaitLog, WaitFor, Screenshot, Timeout, Quit } kind;
    std::vector<std::string> args;
    double number = 0;
    int line = 0;
  };

  // \returns the parsed script, or "line N: why" for the first bad line.
  static Result<std::vector<Step>> Parse(std::string_view text);
  static Result<std::vector<Step>> Load(const std::filesystem::path& file);

  explicit ScriptDriver(std::vector<Step> steps);
  ~ScriptDriver();
  ScriptDriver(const ScriptDriver&) = delete;
  ScriptDriver& operator=(const ScriptDriver&) = delete;

  // Runs what the script can do before the coming frame. Call once before each World::Frame.
  void Tick(World& world, Platform& platform);

  bool finished() const { return next_ >= steps_.size() || failed_; }
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }

  // The first active object matching a name or a path of names, in hierarchy order.
  static Object* FindTarget(World& world, std::string_view path);
  // The drawable-pixel point to press for a target (object or "x,y"); false when not found.
  static bool TargetPoint(World& world, std::string_view target, Vec2& out);

 private:
  void Fail(const Step& step, const std::string& why);
  bool TimedOut(World& world) const;
  bool SawLog(const std::string& fragment);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool failed_ = false;
  std::string failure_;
  double timeout_ = 30;

  // The step in progress.
  bool started_ = false;
  double stepStart_ = 0;
  std::uint64_t stepStartFrame_ = 0;
  int phase_ = 0;
  Vec2 from_, to_;
  int screenshotsBefore_ = 0;

  struct LogState {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<LogState> log_;
  std::size_t logCursor_ = 0;
  std::size_t sink_ = 0;
};

}  // namespace plumora
