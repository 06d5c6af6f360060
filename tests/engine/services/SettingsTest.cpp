/*
 * Loads settings from a file, the environment and flags, and checks which source wins and what is
 * reported when a value is bad. Load returns an empty optional on success and otherwise the
 * message text, so the tests compare that text exactly. Environment variables are shared by the
 * whole process; the tests therefore set them through a guard object that puts the old value back
 * when its scope ends.
 */
#include "engine/services/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

// Sets an environment variable for the life of the object.
struct EnvVar {
  std::string name;
  // Empty when the variable was not set, which differs from being set to an empty text; the
  // destructor needs the difference to choose between restoring and unsetting.
  std::optional<std::string> before;
  EnvVar(std::string n, const std::string& value) : name(std::move(n)) {
    // Reads the member, not the parameter n, which has already been moved from. The old value is
    // copied before setenv replaces it.
    if (const char* v = std::getenv(name.c_str())) before = v;
    setenv(name.c_str(), value.c_str(), 1);
  }
  ~EnvVar() {
    if (before) setenv(name.c_str(), before->c_str(), 1);
    else unsetenv(name.c_str());
  }
};

TEST(Settings, FileThenEnvironmentThenFlags) {
  testkit::TempDir dir;
  auto file = dir / "settings.json";
  // The keys overlap on purpose: product_name is set in all three sources, window_width in the
  // file and the environment, and the other two only here. Each check below thus shows one step of
  // the order.
  std::ofstream(file) << R"({"content_address": "https://file.example/plumora-4/", "window_width": 720,
                            "product_name": "From file", "banner_ad_unit": "file-banner"})";
  EnvVar env("PLUMORA_WINDOW_WIDTH", "800");
  EnvVar env2("PLUMORA_PRODUCT_NAME", "From env");

  Settings s;
  std::vector<std::string> rest;
  // Both ways of writing a flag are used: the value as the next argument, and the value after an
  // equals sign.
  auto problem = s.Load(file, {"--product-name", "From flag", "--cache-folder=/tmp/c", "--headless"}, &rest);
  // The message is dereferenced only when the assertion fails, which is when the optional holds
  // one.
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
  const std::string file = (dir / "s.json").string();
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> args;
    std::string expected;
  };
  // A message names its source: a bad file value gives the file's path and the key, a bad flag
  // gives the flag as typed. File values are quoted as JSON, so the text wide appears with its
  // quotes.
  const Case cases[] = {
      {"not JSON", "{nope", {}, "settings file " + file + " is not a JSON object"},
      {"not an object", "[1, 2]", {}, "settings file " + file + " is not a JSON object"},
      {"width not a number", R"({"window_width": "wide"})", {},
       "settings file " + file + ": bad value for window_width: \"wide\" (a whole number from 90 to 16384)"},
      {"unknown key", R"({"window_widht": 700})", {}, "settings file " + file + ": unknown setting \"window_widht\" (see --help)"},
      {"width out of range", "", {"--window-width", "5"},
       "bad value for --window-width: \"5\" (a whole number from 90 to 16384)"},
      {"time-out out of range", "", {"--stall-timeout=0"},
       "bad value for --stall-timeout: \"0\" (a whole number of seconds from 1 to 3600)"},
      {"flag without value", "", {"--content-address"}, "--content-address needs a value"},
      {"empty product name", "", {"--product-name="}, "bad value for --product-name: \"\" (a text that is not empty)"},
      {"ads neither on nor off", "", {"--ads", "maybe"}, "bad value for --ads: \"maybe\" (on or off)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file of the previous case; for cases with empty file text none is written, so
    // only the flags can cause the problem.
    std::filesystem::remove(file);
    if (!c.file.empty()) std::ofstream(file) << c.file;
    Settings s;
    // An empty optional never equals a string, so a bad value that is accepted fails here too.
    EXPECT_EQ(s.Load(file, c.args), c.expected);
  }
  Settings missing;
  EXPECT_FALSE(missing.Load(dir / "absent.json", {}).has_value()) << "no settings file is fine";
  // The last argument marks the file as asked for by name, which turns its absence into an error.
  EXPECT_EQ(missing.Load(dir / "absent.json", {}, nullptr, true),
            "settings file " + (dir / "absent.json").string() + " does not exist")
      << "unless it was named";

  std::filesystem::create_directories(dir / "folder.json");
  Settings folder;
  auto problem = folder.Load(dir / "folder.json", {});
  ASSERT_TRUE(problem.has_value()) << "a folder where the file belongs is an error, not a crash";
  EXPECT_EQ(*problem, "settings file " + (dir / "folder.json").string() + " cannot be read: it is not a regular file");
}

TEST(Settings, ContentAddressesAreCheckedAndTheEnvironmentsValueIsNamed) {
  const std::pair<const char*, bool> addresses[] = {
      {"http://127.0.0.1:8080/plumora-4", true}, {"https://cdn.example.org", true}, {"", true},
      {"notaurl", false}, {"ftp://host/x", false}, {"http://", false}, {"http:///path", false},
      {"http://host/a b", false}, {"http://:80/x", false},
  };
  for (auto [address, good] : addresses) {
    Settings s;
    auto problem = s.Load({}, {"--content-address", address});
    EXPECT_EQ(!problem, good) << address;
    if (!good)
      EXPECT_EQ(*problem, std::string("bad value for --content-address: \"") + address +
                              "\" (an http:// or https:// address, or empty for the built-in demo content)");
  }
  // Set only after the loop, because this bad value would make the accepted addresses above report
  // a problem too.
  EnvVar env("PLUMORA_WINDOW_HEIGHT", "tall");
  Settings s;
  EXPECT_EQ(s.Load({}, {}), "bad value for PLUMORA_WINDOW_HEIGHT: \"tall\" (a whole number from 160 to 16384)");
}

TEST(Settings, AdvertisingIsOnUnlessTurnedOff) {
  testkit::TempDir dir;
  Settings byDefault;
  ASSERT_FALSE(byDefault.Load(dir / "absent.json", {}));
  EXPECT_TRUE(byDefault.ads);

  auto file = dir / "settings.json";
  // The file uses a JSON boolean, while the environment and the flag use the words on and off.
  std::ofstream(file) << R"({"ads": false})";
  Settings fromFile;
  ASSERT_FALSE(fromFile.Load(file, {}));
  EXPECT_FALSE(fromFile.ads);
  {
    EnvVar env("PLUMORA_ADS", "on");
    Settings fromEnv;
    ASSERT_FALSE(fromEnv.Load(file, {}));
    EXPECT_TRUE(fromEnv.ads) << "the environment beats the file";
    // The variable still says on here, so an off result shows that the flag overrides it.
    Settings fromFlag;
    ASSERT_FALSE(fromFlag.Load(file, {"--ads", "off"}));
    EXPECT_FALSE(fromFlag.ads) << "a flag beats both";
  }
}

// The pictures folder follows the desktop's: XDG_PICTURES_DIR from the
// environment, else from user-dirs.dirs ("$HOME/..." or absolute), else
// ~/Pictures; a flag still wins.
TEST(Settings, ThePicturesFolderFollowsTheDesktops) {
  testkit::TempDir dir;
  // Both variables point into the temporary folder, so the home folder and desktop configuration
  // of whoever runs the test play no part.
  EnvVar home("HOME", dir.path().string());
  EnvVar config("XDG_CONFIG_HOME", (dir / "config").string());
  std::filesystem::create_directories(dir / "config");
  auto load = [&](std::vector<std::string> args = {}) {
    Settings s;
    EXPECT_FALSE(s.Load({}, args));
    return s.picturesFolder;
  };
  // Must run before the loop below, which creates user-dirs.dirs.
  EXPECT_EQ(load(), dir / "Pictures") << "no user-dirs.dirs";
  struct Case {
    std::string line;
    std::filesystem::path expected;
  };
  // Spaces around the line are allowed. In the third case $HOME is only the start of a longer
  // name, so it must not expand to the home folder followed by "WARD/x"; the default is used
  // instead.
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", dir / "Bilder"},
      {"  XDG_PICTURES_DIR=\"/srv/shots\"  ", "/srv/shots"},
      {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"", dir / "Pictures"},  // neither $HOME/... nor absolute
      {"# XDG_PICTURES_DIR=\"/commented\"", dir / "Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case rewrites the file, with other folders' entries before and after the tested line,
    // so the right key has to be picked out. The stream closes at the end of the statement, before
    // load reads the file.
    std::ofstream(dir / "config/user-dirs.dirs", std::ios::trunc)
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << c.line << "\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
    EXPECT_EQ(load(), c.expected);
  }
  {
    EnvVar pictures("XDG_PICTURES_DIR", "/from/environment");
    EXPECT_EQ(load(), "/from/environment");
    // The variable is still set during this call, so the flag is shown to override it.
    EXPECT_EQ(load({"--pictures-folder", "/from/flag"}), "/from/flag");
  }
}

}  // namespace
}  // namespace plumora
