// The plumora-pack program itself: exit codes and what it prints.
#include <gtest/gtest.h>

#include <string>

#include "tests/testkit/Command.h"
#include "tests/tools/pack/PackFixture.h"

namespace plumora::pack {
namespace {

using namespace plumora::pack::testing;
namespace fs = std::filesystem;

// Paths come from the test's own temporary folders, quoted for the shell.
testkit::CommandResult RunPack(const std::string& args) {
  // Standard error is merged into the output, so the tests see messages whichever stream the
  // program prints them on.
  return testkit::RunCommand(std::string("'") + PLUMORA_PACK_EXE + "' " + args + " 2>&1");
}

// Single quotes keep spaces and shell characters literal; a path that itself holds a single quote
// would end the quoting early.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// Status 2 means the arguments were wrong, while refused content gives 1 in the tests below.
TEST(PackCommand, HelpAndBadArguments) {
  auto help = RunPack("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: plumora-pack"), std::string::npos);
  auto version = RunPack("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "plumora-pack 0.1.0\n");
  // One line each, the game's way.
  const std::pair<const char*, const char*> cases[] = {
      {"--frobnicate", "plumora-pack: unknown option --frobnicate (see --help)\n"},
      {"--content", "plumora-pack: --content needs a value (see --help)\n"},
      {"--content x", "plumora-pack: --content, --resources and --out are required (see --help)\n"},
      {"--content x --resources y --out z --quiet --verbose", "plumora-pack: --quiet and --verbose cannot go together\n"},
  };
  // The whole output is compared, so a usage text or a second message printed along with the line
  // would fail the case.
  for (const auto& [args, line] : cases) {
    auto bad = RunPack(args);
    EXPECT_EQ(bad.status, 2) << args;
    EXPECT_EQ(bad.output, line);
  }
}

TEST(PackCommand, PacksThenReportsUnchanged) {
  testkit::TempDir dir;
  // The raster cache lies in the test's folder as well, so the first run starts with an empty one
  // and leaves nothing behind.
  std::string args = "--content " + Q(FixtureContent()) + " --resources " + Q(FixtureResources()) + " --out " +
                     Q(dir / "out") + " --raster-cache " + Q(dir / "rasters");
  auto first = RunPack(args + " --verbose");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("packing forest_dress (1 records, 4 pictures)"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("plumora-pack: 19 bundles written, 0 bundles unchanged, "), std::string::npos)
      << first.output;
  auto second = RunPack(args + " --quiet");
  ASSERT_EQ(second.status, 0);
  // The leading newline requires some line before the summary even with --quiet. The 19 is the
  // fixture's bundle count, the same as in the first run.
  EXPECT_NE(second.output.find("\nplumora-pack: 0 bundles written, 19 bundles unchanged, 0 bytes written"),
            std::string::npos)
      << second.output;
}

TEST(PackCommand, RefusesBrokenContentWithProblemLines) {
  testkit::TempDir dir;
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  // Two unrelated faults, one in a stage and one in the catalogue: both have to be reported by the
  // same run, hence the "2 problems" below.
  fs::remove(dir / "content/stages/forest/brow/Custom.json");
  EditJson(dir / "content/catalogue/GameSetting.json", [](auto& j) { j["gameStages"][1]["name"] = "Seaside"; });
  auto run = RunPack("--quiet --no-raster-cache --content " + Q(dir / "content") + " --resources " + Q(FixtureResources()) +
                     " --out " + Q(dir / "out"));
  // Problem lines are printed although --quiet is given.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("catalogue/GameSetting.json: gameStages[1].name: stage name \"Seaside\" must be lower case\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("stages/forest/brow/Custom.json: missing"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("plumora-pack: refused: 2 problems, nothing written"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// A name longer than any file name is a problem line, with or without --check,
// never an abort.
TEST(PackCommand, ANameTooLongForAFileIsAProblemNotAnAbort) {
  testkit::TempDir dir;
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  // Common file systems allow 255 bytes in a name, so a lookup with this one ends in an error
  // instead of a plain "not found".
  EditJson(dir / "content/catalogue/GameSetting.json", [](auto& j) { j["gameStages"][1]["name"] = std::string(4096, 'a'); });
  // The empty mode is a full pack, which must stop at the same problem as the check.
  for (const char* mode : {"--check", ""}) {
    SCOPED_TRACE(mode);
    auto run = RunPack(std::string("--quiet ") + mode + " --content " + Q(dir / "content") + " --resources " +
                       Q(FixtureResources()) + " --out " + Q(dir / "out"));
    EXPECT_EQ(run.status, 1) << run.output;
    // The message shortens the name but gives its full length, so the line stays readable.
    EXPECT_NE(run.output.find("gameStages[1].name: stage name \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\" is 4096 bytes "
                              "long; at most 64 are allowed\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

}  // namespace
}  // namespace plumora::pack
