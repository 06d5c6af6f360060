#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct StampedLine {
  double seconds;
  std::string text;
};

// The file's lines split into their stamps and texts; a line without a stamp
// of seconds and milliseconds fails the test.
std::vector<StampedLine> StampedLines(const std::filesystem::path& file) {
  static const std::regex stamped(R"(^(\d+\.\d{3}) (.*)$)");
  std::vector<StampedLine> out;
  std::istringstream in(ReadText(file));
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, stamped)) << "no stamp on \"" << line << "\"";
    if (m.empty()) continue;
    out.push_back({std::stod(m[1].str()), m[2].str()});
  }
  return out;
}

std::string Texts(const std::vector<StampedLine>& lines) {
  std::string out;
  for (auto& l : lines) out += l.text + "\n";
  return out;
}

// What the log writes to stderr while `body` runs.
template <class F>
std::string Stderr(F body) {
  std::fflush(stderr);
  int saved = ::dup(2);
  std::FILE* temp = std::tmpfile();
  ::dup2(::fileno(temp), 2);
  body();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::rewind(temp);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, temp)) out.append(buf, n);
  std::fclose(temp);
  return out;
}

// With a log file, the file gets every line and the terminal errors and
// notices only; without one, the terminal gets every line.
TEST(Log, TheFileKeepsEveryLineTheTerminalErrorsAndNotices) {
  testkit::TempDir dir;
  auto file = dir / "logs/game.log";
  std::string terminal = Stderr([&] {
    ASSERT_TRUE(Log::SetFile(file));
    Log::Info("0.5");
    Log::Notice("Checking for update");
    Log::Error("cannot write the cache");
    Log::SetFile({});
    Log::Info("no file: shown");
  });
  EXPECT_EQ(terminal, "Checking for update\n[error] cannot write the cache\nno file: shown\n");
  EXPECT_EQ(Texts(StampedLines(file)), "0.5\nChecking for update\n[error] cannot write the cache\n");
}

// Each line of the file carries the seconds since the program started, so the
// steps of a run can be timed from its log.
TEST(Log, FileLinesBeginWithTheSecondsSinceStart) {
  testkit::TempDir dir;
  auto file = dir / "game.log";
  LogCapture quiet;
  ASSERT_TRUE(Log::SetFile(file));
  Log::Info("GetReady");
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  Log::Info("CallDrawStage");
  Log::SetFile({});
  auto lines = StampedLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "GetReady");
  EXPECT_EQ(lines[1].text, "CallDrawStage");
  EXPECT_GE(lines[1].seconds - lines[0].seconds, 0.119);
  EXPECT_LT(lines[1].seconds - lines[0].seconds, 5.0);
  EXPECT_LT(lines[0].seconds, 600.0) << "counted from the program's start, not from a calendar epoch";
  EXPECT_EQ(quiet.Texts(), (std::vector<std::string>{"GetReady", "CallDrawStage"})) << "sinks get the bare text";
}

TEST(Log, TheFileIsRotatedAtItsLimitKeepingOnePreviousFile) {
  testkit::TempDir dir;
  auto file = dir / "game.log";
  std::ofstream(file) << "from an earlier run, 30 bytes\n";
  LogCapture quiet;
  // A stamped line is its text, a line feed and a stamp of 6 or 7 bytes ("1.234 ").
  ASSERT_TRUE(Log::SetFile(file, 50));
  Log::Info("line one");    // 30 + 15 or 16: under the limit
  Log::Info("line two");    // 60 to 62: over it once written
  Log::Info("line three");  // begins a new file
  EXPECT_EQ(Texts(StampedLines(file)), "line three\n");
  std::string previous = ReadText(dir / "game.log.1");
  ASSERT_EQ(previous.rfind("from an earlier run, 30 bytes\n", 0), 0u);
  std::ofstream(dir / "previous.log") << previous.substr(30);
  EXPECT_EQ(Texts(StampedLines(dir / "previous.log")), "line one\nline two\n");
  for (int i = 0; i < 20; ++i) Log::Info("filler line " + std::to_string(i));
  Log::SetFile({});
  EXPECT_FALSE(std::filesystem::exists(dir / "game.log.2"));
  EXPECT_LE(std::filesystem::file_size(file), 50u + 22u) << "a file outgrows its limit by a line at most";
  EXPECT_EQ(Texts(StampedLines(file)).substr(Texts(StampedLines(file)).rfind("filler")), "filler line 19\n");
}

}  // namespace
}  // namespace plumora
