/*
 * Hands each line, under one lock, to stderr if it qualifies, then to the log file, then to the
 * sinks. Info, Notice and Error all go through Write, which shares one process-wide state with the
 * setters. Write also rotates the file once a running byte count reaches the limit. LogCapture is
 * one more sink, keeping its lines under a lock of its own.
 */
#include "engine/core/Log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace plumora {
namespace {

struct LogState {
  std::mutex mutex;
  bool toStderr = true;
  // A count and not a flag, so captures may overlap: with two alive it is 2, and the end of one
  // leaves 1, still quiet.
  int silenced = 0;  // live captures that keep stderr quiet
  std::ofstream file;
  std::filesystem::path filePath;
  std::uintmax_t fileSize = 0;
  // Zero means no rotation, whether SetFile was given it or Rotate fell back to it.
  std::uintmax_t fileLimit = 0;
  std::map<std::size_t, Log::Sink> sinks;
  std::size_t nextId = 1;
};

// Taken while the program's statics are made, before main: the stamps of the
// log file then read as seconds since the program began.
const std::chrono::steady_clock::time_point kStart = std::chrono::steady_clock::now();

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: threads may log during exit
  return *state;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Notice(std::string_view text) { Write(LogLevel::Info, text, true); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

namespace {

// Under the lock. The file in use becomes "<file>.1"; a failed rename keeps
// appending to the old file rather than losing lines.
void Rotate(LogState& s) {
  s.file.close();
  std::error_code ec;
  std::filesystem::path previous = s.filePath;
  previous += ".1";
  std::filesystem::rename(s.filePath, previous, ec);
  if (ec) s.fileLimit = 0;  // cannot rotate here: keep appending, and stop trying
  s.file.open(s.filePath, std::ios::app);
  s.fileSize = 0;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text, bool notice) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  const char* tag = level == LogLevel::Error ? "[error] " : "";
  bool terminal = level == LogLevel::Error || notice || !s.file.is_open();
  if (terminal && s.toStderr && s.silenced == 0) {
    // A string_view need not end in a null character, so its length goes along as the precision.
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  if (s.file.is_open()) {
    // Tested before the line is written, so the last line may carry a file past its limit: with
    // limit 100 and size 99, a 20-byte line makes 119, and the next call rotates.
    if (s.fileLimit && s.fileSize >= s.fileLimit) Rotate(s);
    // The stamp lets a run's steps be timed from its log alone.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kStart).count();
    char stamp[32];
    int stampSize = std::snprintf(stamp, sizeof stamp, "%lld.%03lld ", static_cast<long long>(ms / 1000),
                                  static_cast<long long>(ms % 1000));
    s.file.write(stamp, stampSize);
    s.file << tag << text << '\n';
    s.file.flush();
    // Adds up what was just written instead of asking the file system: "1.234 ", "[error] ", a
    // five-letter text and the newline make 6 + 8 + 5 + 1 = 20.
    s.fileSize += static_cast<std::uintmax_t>(stampSize) + std::char_traits<char>::length(tag) + text.size() + 1;
  }
  if (!s.sinks.empty()) {
    LogLine line{level, std::string(text)};
    for (auto& [id, sink] : s.sinks) sink(line);
  }
}

bool Log::SetFile(const std::filesystem::path& file, std::uintmax_t limit) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  s.filePath = file;
  s.fileLimit = limit;
  if (file.empty()) return true;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  s.file.open(file, std::ios::app);
  // The file is opened for appending, so what it already holds from an earlier run counts towards
  // the limit.
  s.fileSize = std::filesystem::file_size(file, ec);
  if (ec) s.fileSize = 0;
  return s.file.is_open();
}

void Log::SetStderr(bool on) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

std::size_t Log::AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::size_t id = s.nextId++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(std::size_t id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogLine> lines;
};

LogCapture::LogCapture(bool silenceStderr)
    : state_(std::make_shared<State>()), restoreStderr_(false) {
  auto state = state_;
  id_ = Log::AddSink([state](const LogLine& line) {
    std::lock_guard lock(state->mutex);
    state->lines.push_back(line);
  });
  if (silenceStderr) {
    // Qualified, because inside this class plain State names the nested struct.
    LogState& s = plumora::State();
    std::lock_guard lock(s.mutex);
    ++s.silenced;
    restoreStderr_ = true;
  }
}

LogCapture::~LogCapture() {
  // Sinks run under the lock that RemoveSink takes, so once it returns no thread is still adding
  // lines to this capture.
  Log::RemoveSink(id_);
  if (restoreStderr_) {
    LogState& s = plumora::State();
    std::lock_guard lock(s.mutex);
    --s.silenced;
  }
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  // Lines() returns a copy, so the walk holds no lock and leaves out lines logged meanwhile.
  for (auto& l : Lines()) out.push_back(l.text);
  return out;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& l : Lines())
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::ContainsPart(std::string_view fragment) const {
  for (auto& l : Lines())
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

std::size_t LogCapture::Count(std::string_view text) const {
  std::size_t n = 0;
  for (auto& l : Lines())
    if (l.text == text) ++n;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

}  // namespace plumora
