#include "engine/services/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

// Sets an environment variable for the life of the object.
struct EnvVar {
  std::string name;
  EnvVar(std::string n, const std::string& value) : name(std::move(n)) { setenv(name.c_str(), value.c_str(), 1); }
  ~EnvVar() { unsetenv(name.c_str()); }
};

TEST(Settings, FileThenEnvironmentThenFlags) {
  testkit::TempDir dir;
  auto file = dir / "settings.json";
  std::ofstream(file) << R"({"content_address": "https://file.example/plumora-4/", "window_width": 720,
                            "product_name": "From file", "banner_ad_unit": "file-banner"})";
  EnvVar env("PLUMORA_WINDOW_WIDTH", "800");
  EnvVar env2("PLUMORA_PRODUCT_NAME", "From env");

  Settings s;
  std::vector<std::string> rest;
  auto problem = s.Load(file, {"--product-name", "From flag", "--cache-folder=/tmp/c", "--headless"}, &rest);
  ASSERT_FALSE(problem) << *problem;
  EXPECT_EQ(s.contentAddress, "https://file.example/plumora-4") << "the trailing slash goes";
  EXPECT_EQ(s.bannerAdUnit, "file-banner");
  EXPECT_EQ(s.windowWidth, 800) << "the environment beats the file";
  EXPECT_EQ(s.productName, "From flag") << "a flag beats both";
  EXPECT_EQ(s.cacheFolder, "/tmp/c");
  EXPECT_EQ(s.windowHeight, 960) << "the default stands";
  EXPECT_EQ(s.logFile, s.dataFolder / "plumora.log");
  EXPECT_EQ(rest, (std::vector<std::string>{"--headless"})) << "flags it does not know are left for the caller";
}

TEST(Settings, BadValuesAreReportedNotIgnored) {
  testkit::TempDir dir;
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"not JSON", "{nope", {}},
      {"not an object", "[1, 2]", {}},
      {"width not a number", R"({"window_width": "wide"})", {}},
      {"width out of range", "", {"--window-width", "5"}},
      {"flag without value", "", {"--content-address"}},
      {"empty product name", "", {"--product-name="}},
  };
  for (const Case& c : cases) {
    auto file = dir / "s.json";
    std::filesystem::remove(file);
    if (!c.file.empty()) std::ofstream(file) << c.file;
    Settings s;
    EXPECT_TRUE(s.Load(file, c.args).has_value()) << c.what;
  }
  Settings missing;
  EXPECT_FALSE(missing.Load(dir / "absent.json", {}).has_value()) << "no settings file is fine";

  std::filesystem::create_directories(dir / "folder.json");
  Settings folder;
  auto problem = folder.Load(dir / "folder.json", {});
  ASSERT_TRUE(problem.has_value()) << "a folder where the file belongs is an error, not a crash";
  EXPECT_EQ(*problem, "settings file " + (dir / "folder.json").string() + " cannot be read: it is not a regular file");
}

}  // namespace
}  // namespace plumora
