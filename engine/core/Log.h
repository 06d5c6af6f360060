#pragma once
// The engine log: two levels, plain and error. Every line goes to the log file
// (when one is set) and to any sinks a test attaches. The terminal (stderr)
// gets errors and notices (a few plain progress lines) only, while a log file
// takes the rest; without a log file it gets every line. Each line of the file
// begins with the seconds since the program started, to the millisecond
// ("12.345 "); the terminal and the sinks get the bare line.
//
// \threadsafety Every function may be called from any thread; lines are written
// whole and in the order the calls took the log's lock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plumora {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  // A plain line that the terminal shows too (what the program is doing, in
  // a few lines a run; never a line per frame).
  static void Notice(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text, bool notice = false);

  static constexpr std::uintmax_t kDefaultFileLimit = 4u << 20;
  // Also appends every line to `file` (created if missing). An empty path stops
  // it. Once the file holds `limit` bytes it is renamed to "<file>.1" (replacing
  // the one before) and a new file is begun, so the log keeps one previous file.
  // \returns false when the file cannot be opened; the log keeps going without it.
  static bool SetFile(const std::filesystem::path& file, std::uintmax_t limit = kDefaultFileLimit);

  // Turns the copy on stderr on or off (tests silence it; on by default).
  static void SetStderr(bool on);

  using Sink = std::function<void(const LogLine&)>;
  // \returns an id for RemoveSink. Sinks run under the log's lock: keep them short
  // and never log from one.
  static std::size_t AddSink(Sink sink);
  static void RemoveSink(std::size_t id);
};

// Collects every line logged while it lives. Used by tests to assert lines.
class LogCapture {
 public:
  explicit LogCapture(bool silenceStderr = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // Texts only, in order.
  std::vector<std::string> Texts() const;
  // Texts of one level only, in order.
  std::vector<std::string> Texts(LogLevel level) const;
  bool Contains(std::string_view text) const;          // a line equal to text
  bool ContainsPart(std::string_view fragment) const;  // a line containing fragment
  std::size_t Count(std::string_view text) const;
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::size_t id_;
  bool restoreStderr_;  // this capture keeps stderr quiet while it lives
};

}  // namespace plumora
