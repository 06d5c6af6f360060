// plumora in the browser. main mounts the data folder on IDBFS and reads it
// back from IndexedDB; once that is done the page calls PlumoraStart with the
// demo content's address (beside the page, "served/plumora-4") and the page
// address's query, which makes the services as the desktop's main does and
// hands the world to the browser's animation frames. Nothing is torn down:
// the page ends with its tab.
//
// The query holds settings as the desktop's flags do, checked the same way
// ("?content-address=https://example.org/plumora-4&ads=off"); the folder and
// window settings have no use in a page and are ignored.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ScriptDriver.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/Settings.h"
#include "scenes/Scenes.h"
#include "web/services/WebDevice.h"

using namespace plumora;

namespace {

// Everything the game runs on, alive for the page's life.
struct Game {
  Settings settings;
  Preferences preferences{std::filesystem::path(kDataRoot) / "data" / "preferences.json"};
  BundleCache cache{std::filesystem::path(kDataRoot) / "cache"};
  Resources resources{"/resources"};
  World world;
  std::unique_ptr<HttpClient> client;
  std::unique_ptr<BundleFetch> fetch;
  std::unique_ptr<WebGallery> gallery;
  std::unique_ptr<WebShareSheet> shareSheet;
  WebLinkOpener links;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<GameLoop> loop;

  static constexpr const char* kDataRoot = "/plumora";
};

Game* game = nullptr;

// "a=1&b=x%20y" as the flags "--a" "1" "--b" "x y"; nullopt for a part that
// is not key=value or does not decode.
std::optional<std::vector<std::string>> QueryFlags(std::string_view query) {
  std::vector<std::string> flags;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    std::size_t eq = part.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    auto key = PercentDecode(part.substr(0, eq));
    auto value = PercentDecode(part.substr(eq + 1));
    if (!key || !value) return std::nullopt;
    flags.push_back("--" + *key);
    flags.push_back(*value);
  }
  return flags;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int PlumoraStart(const char* demoAddress, const char* query) {
  if (game) return 0;
  game = new Game();
  Settings& settings = game->settings;
  auto flags = QueryFlags(query);
  if (!flags) {
    Log::Error(std::string("plumora: the page address's settings cannot be read: ") + query);
    return 2;
  }
  std::vector<std::string> unknown;
  if (auto problem = settings.Load(std::filesystem::path(Game::kDataRoot) / "no-settings-file", *flags, &unknown)) {
    Log::Error("plumora: " + *problem);
    return 2;
  }
  if (!unknown.empty()) {
    Log::Error("plumora: unknown setting " + unknown.front());
    return 2;
  }
  const std::string contentAddress = settings.contentAddress.empty() ? demoAddress : settings.contentAddress;
  Log::Notice("Content address: " + contentAddress);

  HttpSettings http;
  http.connectTimeout = std::chrono::seconds(settings.connectTimeoutSeconds);
  http.lowSpeedTime = std::chrono::seconds(settings.stallSeconds);
  game->client = std::make_unique<HttpClient>(game->world.mainQueue(), http);
  game->fetch = std::make_unique<BundleFetch>(*game->client, game->cache, game->world.mainQueue());
  IoServices::Install({&game->preferences, &game->cache, game->client.get(), game->fetch.get(), &game->resources});
  game->gallery = std::make_unique<WebGallery>(game->world.mainQueue());
  game->shareSheet = std::make_unique<WebShareSheet>(game->world.mainQueue());
  DeviceServices::Install({game->gallery.get(), game->shareSheet.get(), settings.productName});
  LinkOpener::Install(&game->links);

  PlatformOptions platformOptions;
  platformOptions.title = settings.productName;
  // A still screen draws nothing: the page then costs no drawing at all.
  platformOptions.skipUnchangedFrames = true;
  game->platform = std::make_unique<Platform>(platformOptions);
  if (!game->platform->Open()) {
    Log::Error("cannot draw on the page: " + game->platform->error());
    return 1;
  }

  SceneConfig scenes;
  scenes.contentAddress = contentAddress;
  scenes.ads = settings.ads;
  scenes.bannerAdUnit = settings.bannerAdUnit;
  scenes.interstitialAdUnit = settings.interstitialAdUnit;
  scenes.appOpenAdUnit = settings.appOpenAdUnit;
  RegisterScenes(game->world, scenes);
  game->world.LoadScene(kStartScene);
  game->loop = std::make_unique<GameLoop>(game->world, *game->platform);
  return game->loop->Run();
}

// Frames drawn so far and frames left undrawn because nothing changed: the
// page's measure of what a still screen costs.
extern "C" EMSCRIPTEN_KEEPALIVE double PlumoraFramesDrawn() {
  return game && game->platform ? static_cast<double>(game->platform->framesDrawn()) : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE double PlumoraFramesSkipped() {
  return game && game->platform ? static_cast<double>(game->platform->framesSkipped()) : 0;
}

// Where the page's tests press a target (an object name or path, as the
// script driver takes it): "x,y" in CSS pixels from the canvas's top left,
// or "" while no active object matches.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PlumoraTargetPoint(const char* target) {
  static std::string answer;
  answer.clear();
  Vec2 point;
  if (!game || !game->platform || !ScriptDriver::TargetPoint(game->world, target, point)) return answer.c_str();
  const double ratio = emscripten_get_device_pixel_ratio();
  answer = std::to_string(point.x / ratio) + "," + std::to_string(point.y / ratio);
  return answer.c_str();
}

int main() {
  // The saved state and the bundle cache live in IndexedDB between visits.
  EM_ASM({
    FS.mkdir("/plumora");
    FS.mount(IDBFS, {}, "/plumora");
    FS.syncfs(true, function(error) {
      if (error) console.error("Files: reading IndexedDB failed: " + error);
      Module.plumoraFilesReady = true;
      if (Module.onPlumoraFilesReady) Module.onPlumoraFilesReady();
    });
  });
  return 0;
}
