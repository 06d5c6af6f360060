// The plumora program's command line: a bad value is refused with one line
// that names it and what is allowed, and exit status 2, before anything runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/testkit/Command.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

testkit::CommandResult RunPlumora(const std::string& env, const std::string& args) {
  return testkit::RunCommand("env " + env + " '" PLUMORA_EXE "' " + args + " 2>&1 </dev/null");
}

TEST(CommandLine, BadValuesAreRefusedWithOneLine) {
  testkit::TempDir dir;
  const std::string settings = (dir / "settings.json").string();
  const std::string strange = (dir / "strange.json").string();
  std::ofstream(settings) << "{}";
  std::ofstream(strange) << R"({"content_adress": "http://127.0.0.1:1/plumora-4"})";
  // Nothing below may start the game; should one start all the same, it ends
  // after two frames rather than hanging the suite.
  const std::string base = "XDG_CONFIG_HOME='" + dir.path().string() + "' SDL_VIDEODRIVER=offscreen";
  const std::string data = " --headless --frames 2 --data-folder '" + (dir / "data").string() + "' --cache-folder '" +
                           (dir / "cache").string() + "'";
  const std::string own = data + " --settings '" + settings + "'";
  struct Case {
    std::string env;
    std::string args;
    std::string expected;
  };
  const Case cases[] = {
      {"", own + " --frames abc", "plumora: bad value for --frames: \"abc\" (a whole number of frames from 1 to 999999999)"},
      {"", own + " --frames -1", "plumora: bad value for --frames: \"-1\" (a whole number of frames from 1 to 999999999)"},
      {"", own + " --frames 0", "plumora: bad value for --frames: \"0\" (a whole number of frames from 1 to 999999999)"},
      {"", own + " --after soon", "plumora: bad value for --after: \"soon\" (a number of seconds, 0 or more)"},
      {"", own + " --content-address notaurl",
       "plumora: bad value for --content-address: \"notaurl\" (an http:// or https:// address, or empty for the "
       "built-in demo content)"},
      {"", data + " --settings '" + (dir / "absent.json").string() + "'",
       "plumora: settings file " + (dir / "absent.json").string() + " does not exist"},
      {"", data + " --settings '" + strange + "'",
       "plumora: settings file " + strange + ": unknown setting \"content_adress\" (see --help)"},
      {"PLUMORA_STALL_TIMEOUT=-5", own,
       "plumora: bad value for PLUMORA_STALL_TIMEOUT: \"-5\" (a whole number of seconds from 1 to 3600)"},
      {"", own + " --bogus", "plumora: unknown option --bogus (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto run = RunPlumora(base + " " + c.env, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, c.expected + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "nothing started";
}

TEST(CommandLine, VersionIsOneLine) {
  auto run = RunPlumora("", "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "plumora 0.1.0\n");
}

// A request that ends a step of the start-up (here: nothing listens at the
// content address) reaches the terminal, not only the log file; the player
// sees only the retry dialog.
TEST(CommandLine, AFailedStartUpRequestReachesTheTerminal) {
  testkit::TempDir dir;
  std::ofstream(dir / "settings.json") << "{}";
  auto run = RunPlumora("HOME='" + dir.path().string() + "' SDL_VIDEODRIVER=offscreen",
                        "--headless --frames 300 --settings '" + (dir / "settings.json").string() + "' --data-folder '" +
                            (dir / "data").string() + "' --cache-folder '" + (dir / "cache").string() +
                            "' --content-address http://127.0.0.1:1/plumora-4 --connect-timeout 1");
  EXPECT_NE(run.output.find("Failed to download manifest file for gamesetting from URL "
                            "'http://127.0.0.1:1/plumora-4/gamesetting.manifest' :\n\t"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Bundle gamesetting"), std::string::npos) << "plain lines stay in the log file";
  EXPECT_NE(testkit::RunCommand("cat '" + (dir / "data/plumora.log").string() + "'").output.find("Failed to download manifest file for gamesetting"),
            std::string::npos);
}

}  // namespace
}  // namespace plumora
