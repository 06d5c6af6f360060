/*
 * Checks which links may be opened and how a link reaches the opener program. The first test is a
 * plain table of accepted and refused addresses; the others start a small shell script and read
 * back what it recorded. Since the opener runs as a separate process, its result is polled for
 * rather than read at once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/services/LinkOpener.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

TEST(LinkOpenerTest, OnlyWebLinksPass) {
  // The scheme may be in either case and needs something after its two slashes. Spaces and control
  // characters are refused wherever they stand, so a leading space fails as well.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/plumora", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/A?b=c#d", true},
      {"https://example.org/?q=$(id);x|y&z`w`", true},  // harmless without a shell
      {"https://", false},
      {"http:/example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.org", false},
      {"--help", false},
      {"-https://example.org", false},
      {" https://example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nrm", false},
      {"https://example.org/\x7f", false},
      {"ftp://example.org", false},
      {"", false},
  };
  for (auto [url, web] : cases) EXPECT_EQ(LinkOpener::IsWebLink(url), web) << url;
}

// The opener program is a stand-in that writes down how many arguments it got
// and the first one.
class SystemOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script = dir / "opener";
    // The script writes to a temporary name and then renames it, so the polling test never reads a
    // half-written file. The stream is a temporary that closes at the end of this statement; a
    // program file still open for writing could not be started.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"$0.out.tmp\"\nmv \"$0.out.tmp\" \"$0.out\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  // Polls up to 500 times at 10 ms, about five seconds. If the file never appears the result is an
  // empty string, and the caller's comparison fails.
  std::string WaitForOutput() {
    auto out = dir / "opener.out";
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testkit::TempDir dir;
  std::filesystem::path script;
};

TEST_F(SystemOpenerTest, TheLinkIsOneArgumentAndNothingInItRuns) {
  SystemLinkOpener opener(script.string());
  std::string url = "https://example.org/?q=$(touch%20pwned);touch${IFS}pwned2|x";
  ASSERT_TRUE(opener.Open(url));
  // The leading 1 is the argument count: the whole link arrived unsplit and unexpanded.
  EXPECT_EQ(WaitForOutput(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned2"));
}

TEST_F(SystemOpenerTest, OtherLinksAreRefusedWithALineAndNothingStarts) {
  LogCapture log;
  SystemLinkOpener opener(script.string());
  EXPECT_FALSE(opener.Open("file:///etc/passwd"));
  EXPECT_TRUE(log.ContainsPart("refused to open a link"));
  // An absence cannot be polled for, so this gives a wrongly started script time to leave its
  // file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(dir / "opener.out"));

  // The link itself is acceptable here, so the refusal comes from starting the program.
  SystemLinkOpener missing((dir / "no-such-program").string());
  EXPECT_FALSE(missing.Open("https://example.org"));
  EXPECT_TRUE(log.ContainsPart("cannot start"));
}

}  // namespace
}  // namespace plumora
