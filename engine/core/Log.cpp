#include "engine/core/Log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace plumora {
namespace {

struct LogState {
  std::mutex mutex;
  bool toStderr = true;
  int silenced = 0;  // live captures that keep stderr quiet
  std::ofstream file;
  std::map<std::size_t, Log::Sink> sinks;
  std::size_t nextId = 1;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: threads may log during exit
  return *state;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  const char* tag = level == LogLevel::Error ? "[error] " : "";
  if (s.toStderr && s.silenced == 0) {
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  if (s.file.is_open()) {
    s.file << tag << text << '\n';
    s.file.flush();
  }
  if (!s.sinks.empty()) {
    LogLine line{level, std::string(text)};
    for (auto& [id, sink] : s.sinks) sink(line);
  }
}

bool Log::SetFile(const std::filesystem::path& file) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  if (file.empty()) return true;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  s.file.open(file, std::ios::app);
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
    LogState& s = plumora::State();
    std::lock_guard lock(s.mutex);
    ++s.silenced;
    restoreStderr_ = true;
  }
}

LogCapture::~LogCapture() {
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
