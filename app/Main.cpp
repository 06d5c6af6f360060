// plumora: the game. Reads the settings, opens the log, the preferences store,
// the bundle cache and HTTP, serves the built-in demo content to itself when no
// content address is set, and runs the start scene in a window (or offscreen,
// or headless).

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/DataStorage.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/Platform.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/ProcessEnd.h"
#include "engine/services/Settings.h"
#include "engine/services/ShareSheet.h"
#include "records/GameSetting.h"
#include "scenes/Scenes.h"
#include "tools/serve/ContentServer.h"
#include "wardrobe/look/LookDice.h"
#include "wardrobe/look/ShareCode.h"

namespace fs = std::filesystem;
using namespace plumora;

namespace {

const char* kUsage =
    "usage: plumora [options]\n"
    "\n"
    "Runs the game. Without a content address it serves its demo content to itself.\n"
    "\n"
    "  --headless                 run without a window or drawing (logic only)\n"
    "  --screenshot FILE          write what the window shows to FILE (PNG), then quit\n"
    "  --after SECONDS            game time before the screenshot (default 3)\n"
    "  --script FILE              drive the game from a script of steps (see engine/platform/ScriptDriver.h)\n"
    "  --frames N                 stop after N frames\n"
    "  --seed N                   the first seed of the shuffles and random-colour presses\n"
    "  --look CODE                after the start, go to the code's stage and put its look on\n"
    "  --settings FILE            settings file (default ~/.config/plumora/settings.json)\n"
    "  --version                  the program's version\n"
    "  --help                     this text\n"
    "\n"
    "Settings (file < environment < flags):\n";

// Sanitizer builds tear everything down at the end, so that their checks see
// the services' teardown too; a player's build ends once the saves are on the
// device (EndOnceWritten).
#ifdef PLUMORA_SANITIZED
constexpr bool kTearDownAtExit = true;
#else
constexpr bool kTearDownAtExit = false;
#endif

fs::path FromEnvOr(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  return v && *v ? fs::path(v) : fs::path(fallback);
}

struct Flags {
  bool headless = false;
  RunOptions run;
  fs::path settingsFile = Settings::DefaultFile();
  bool settingsNamed = false;  // given with --settings: it must exist
  std::optional<std::uint64_t> seed;
  std::string look;
};

// Pulls the program's own flags out of `args`; the rest are settings flags.
bool ParseFlags(std::vector<std::string>& args, Flags& flags, std::string& error) {
  std::vector<std::string> rest;
  flags.run.screenshotAfter = 3;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      flags.headless = true;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      flags.run.screenshot = v;
    } else if (a == "--after") {
      if (!value(v)) return false;
      char* end = nullptr;
      flags.run.screenshotAfter = std::strtod(v.c_str(), &end);
      if (!end || *end || flags.run.screenshotAfter < 0) {
        error = "bad value for --after: \"" + v + "\" (a number of seconds, 0 or more)";
        return false;
      }
    } else if (a == "--script") {
      if (!value(v)) return false;
      flags.run.script = v;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      // strtoull would take "abc" as 0 (no limit) and "-1" as a huge number.
      bool digits = !v.empty() && v.size() <= 9 && v.find_first_not_of("0123456789") == std::string::npos;
      flags.run.maxFrames = digits ? std::strtoull(v.c_str(), nullptr, 10) : 0;
      if (flags.run.maxFrames < 1) {
        error = "bad value for --frames: \"" + v + "\" (a whole number of frames from 1 to 999999999)";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      bool digits = !v.empty() && v.size() <= 19 && v.find_first_not_of("0123456789") == std::string::npos;
      if (!digits) {
        error = "bad value for --seed: \"" + v + "\" (a whole number from 0 to 9999999999999999999)";
        return false;
      }
      flags.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (a == "--look") {
      if (!value(v)) return false;
      flags.look = v;
    } else if (a == "--settings") {
      if (!value(v)) return false;
      flags.settingsFile = v;
      flags.settingsNamed = true;
    } else {
      rest.push_back(a);
    }
  }
  args = std::move(rest);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << kUsage << Settings::Help();
      return 0;
    } else if (a == "--version") {
      std::cout << "plumora " << ProgramVersion() << "\n";
      return 0;
    }
  Flags flags;
  std::string error;
  if (!ParseFlags(args, flags, error)) {
    std::cerr << "plumora: " << error << "\n";
    return 2;
  }
  if (flags.seed) LookDice::SetFirstSeed(*flags.seed);
  if (!flags.look.empty()) share_code::SetStartCode(flags.look);
  Settings settings;
  std::vector<std::string> unknown;
  if (auto problem = settings.Load(flags.settingsFile, args, &unknown, flags.settingsNamed)) {
    std::cerr << "plumora: " << *problem << "\n";
    return 2;
  }
  if (!unknown.empty()) {
    std::cerr << "plumora: unknown option " << unknown.front() << " (see --help)\n";
    return 2;
  }
  if (!Log::SetFile(settings.logFile)) std::cerr << "plumora: cannot write the log file " << settings.logFile << "\n";
  else Log::Notice("Log: " + settings.logFile.string() + " (every line; the terminal shows errors and progress)");

  // The services, in the order they must be torn down in reverse.
  Preferences preferences(settings.dataFolder / "preferences.json");
  BundleCache cache(settings.cacheFolder);
  Resources resources(FromEnvOr("PLUMORA_RESOURCES_DIR", PLUMORA_RESOURCES_DIR));

  std::unique_ptr<ContentServer> demoServer;
  std::string address = settings.contentAddress;
  if (address.empty()) {
    fs::path demo = FromEnvOr("PLUMORA_DEMO_CONTENT_DIR", PLUMORA_DEMO_CONTENT_DIR);
    demoServer = std::make_unique<ContentServer>(ServerOptions{demo, "127.0.0.1", 0, false});
    if (!demoServer->Start()) {
      std::cerr << "plumora: cannot serve the demo content from " << demo << ": " << demoServer->error() << "\n";
      return 1;
    }
    address = demoServer->BaseUrl() + "/plumora-4";
    Log::Notice("No content address set: serving the demo content from " + demo.string() + " at " + address);
  }

  World world;
  HttpSettings http;
  http.connectTimeout = std::chrono::seconds(settings.connectTimeoutSeconds);
  http.lowSpeedTime = std::chrono::seconds(settings.stallSeconds);
  auto client = std::make_unique<HttpClient>(world.mainQueue(), http);
  auto fetch = std::make_unique<BundleFetch>(*client, cache, world.mainQueue());
  IoServices::Install({&preferences, &cache, client.get(), fetch.get(), &resources});
  DesktopGallery gallery(settings.picturesFolder, world.mainQueue());
  DesktopShareSheet shareSheet(settings.cacheFolder / "share", world.mainQueue());
  DeviceServices::Install({&gallery, &shareSheet, settings.productName});

  // The catalogue's manifest is the start-up's first step: asked for now, it
  // arrives while the window opens and its shaders compile, and the start-up
  // takes it in its first frame.
  const std::string catalogueManifestUrl =
      DataStorage::AddressIn(address, std::string(GameSetting::kBundleName)) + ".manifest";
  auto catalogueManifest = client->GetText(catalogueManifestUrl);

  PlatformOptions platformOptions;
  platformOptions.width = settings.windowWidth;
  platformOptions.height = settings.windowHeight;
  platformOptions.headless = flags.headless;
  platformOptions.title = settings.productName;
  // A player's run draws only what changes; scripted, captured and counted
  // runs draw every frame, as their checks expect.
  const bool driven = !flags.run.script.empty() || !flags.run.screenshot.empty() || flags.run.maxFrames > 0;
  platformOptions.skipUnchangedFrames = !driven;
  // A stage appearing at once is uploaded over a few frames rather than in one
  // that stalls; scripted runs take every picture at once, as their checks expect.
  if (!driven) platformOptions.uploadBudgetMs = 8;
  Platform platform(platformOptions);
  if (!platform.Open()) {
    std::cerr << "plumora: cannot open the window: " << platform.error()
              << "\n(without a display, run with SDL_VIDEODRIVER=offscreen or --headless)\n";
    return 1;
  }
  if (flags.headless) Log::Notice("Running headless: nothing is drawn.");
  if (platform.offscreen() && !driven)
    Log::Notice("Running offscreen without --script, --screenshot or --frames: nothing will be visible.");

  SceneConfig scenes;
  scenes.contentAddress = address;
  scenes.ads = settings.ads;
  scenes.bannerAdUnit = settings.bannerAdUnit;
  scenes.interstitialAdUnit = settings.interstitialAdUnit;
  scenes.appOpenAdUnit = settings.appOpenAdUnit;
  RegisterScenes(world, scenes);
  world.LoadScene(kStartScene);
  if (DataStorage* store = DataStorage::Get()) store->KeepAheadManifest(catalogueManifestUrl, std::move(catalogueManifest));
  catalogueManifest.reset();

  int status;
  {
    GameLoop loop(world, platform, flags.run);
    status = loop.Run();
  }
  // A run that ended without the window closing (a finished script, a
  // screenshot, a frame limit) still quits the way a player's quit does.
  if (!world.quitRequested()) world.SendQuit();

  fetch.reset();
  client.reset();  // joins the transfers before the world's queue goes
  IoServices::Uninstall();
  DeviceServices::Uninstall();
  if (!kTearDownAtExit) EndOnceWritten(status, gallery, shareSheet);
  return status;
}
