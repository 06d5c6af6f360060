#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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
  EXPECT_EQ(ReadText(file), "0.5\nChecking for update\n[error] cannot write the cache\n");
}

TEST(Log, TheFileIsRotatedAtItsLimitKeepingOnePreviousFile) {
  testkit::TempDir dir;
  auto file = dir / "game.log";
  std::ofstream(file) << "from an earlier run, 30 bytes\n";
  LogCapture quiet;
  ASSERT_TRUE(Log::SetFile(file, 40));
  Log::Info("line one");    // 29 + 9 = 38: under the limit
  Log::Info("line two");    // 47: over it once written
  Log::Info("line three");  // begins a new file
  EXPECT_EQ(ReadText(file), "line three\n");
  EXPECT_EQ(ReadText(dir / "game.log.1"), "from an earlier run, 30 bytes\nline one\nline two\n");
  for (int i = 0; i < 20; ++i) Log::Info("filler line " + std::to_string(i));
  Log::SetFile({});
  EXPECT_FALSE(std::filesystem::exists(dir / "game.log.2"));
  EXPECT_LE(std::filesystem::file_size(file), 40u + 15u) << "a file outgrows its limit by a line at most";
  EXPECT_EQ(ReadText(file).substr(ReadText(file).rfind("filler")), "filler line 19\n");
}

}  // namespace
}  // namespace plumora
