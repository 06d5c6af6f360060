// A warm start (everything cached): from building the start scene to the main
// menu, headless with frames not capped, against the bare work it cannot
// avoid: the four manifest requests and reading the catalogue from the bundle
// cache, done directly with the same libraries.
// Prints medians of several rounds: the time until the start-up sequence asks
// for the main menu (the cover starts to close), the time until "MainMenu" is
// loaded (which includes the transition's fixed half-second wait), and the bare work.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "records/GameSetting.h"
#include "records/StageNames.h"
#include "content/ContentFormats.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
#include "scenes/Scenes.h"
#include "tools/pack/Packer.h"
#include "tools/serve/ContentServer.h"
#include "widgets/Warning.h"

namespace fs = std::filesystem;
using namespace plumora;
using Wall = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Ms(Wall::time_point a, Wall::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Run {
  double toSwitch = 0;
  double toMenu = 0;
};

// One start of the game over the given folders, until the main menu is loaded.
// A cold start needs its continue dialog answered, as a player would.
Run Start(const fs::path& data, const fs::path& cacheDir, const fs::path& resources, const std::string& address,
          bool answerDialog = false) {
  Run run;
  auto t0 = Wall::now();
  Preferences prefs(data / "preferences.json");
  BundleCache cache(cacheDir);
  Resources builtIn(resources);
  World world;
  auto http = std::make_unique<HttpClient>(world.mainQueue());
  BundleFetch fetch(*http, cache, world.mainQueue());
  IoServices::Install({&prefs, &cache, http.get(), &fetch, &builtIn});
  RegisterScenes(world, SceneConfig{address});
  world.LoadScene(kStartScene);
  while (world.sceneName() != kMainMenuScene) {
    world.Frame();
    if (run.toSwitch == 0 && world.FindActive("Cover")) run.toSwitch = Ms(t0, Wall::now());
    if (answerDialog && world.FindActive("ContinuePanel") && Warning::Instance) Warning::Instance->DoAction();
  }
  run.toMenu = Ms(t0, Wall::now());
  world.SendQuit();
  http.reset();
  IoServices::Uninstall();
  return run;
}

double BareWork(const fs::path& cacheDir, const std::string& address) {
  auto t0 = Wall::now();
  MainQueue queue;
  HttpClient http(queue);
  BundleCache cache(cacheDir);
  auto get = [&](const std::string& name) {
    auto r = http.GetText(address + "/" + name + ".manifest");
    while (!r->done()) queue.Drain();
    return ReadManifest(r->text());
  };
  ManifestLines catalogue = get("gamesetting");
  auto bundle = Bundle::Open(cache.PathOf("gamesetting", *catalogue.hash), "gamesetting");
  if (!bundle) return -1;
  auto record = bundle.value()->LoadRecord<GameSetting>("GameSetting");
  if (!record) return -1;
  for (const auto& slot : stage_names::kBGSlots) get(std::string(slot.name));
  return Ms(t0, Wall::now());
}

}  // namespace

int main(int argc, char** argv) {
  // bench_warm_start [rounds] [content tree] [resources folder]
  int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  fs::path source = PLUMORA_SOURCE_DIR;
  fs::path tree = argc > 2 ? fs::path(argv[2]) : source / "tests/fixtures/content";
  fs::path resources = argc > 3 ? fs::path(argv[3]) : source / "tests/fixtures/resources";
  Log::SetStderr(false);
  fs::path temp = fs::temp_directory_path() / ("plumora-warm-" + std::to_string(::getpid()));
  pack::PackOptions options;
  options.content = tree;
  options.output = temp / "served" / "plumora-4";
  options.resources = resources;
  auto report = pack::Pack(options);
  if (!report.ok()) {
    std::fprintf(stderr, "packing failed: %s\n", report.problems.front().c_str());
    return 1;
  }
  ContentServer server(ServerOptions{temp / "served", "127.0.0.1", 0, false});
  if (!server.Start()) return 1;
  std::string address = server.BaseUrl() + "/plumora-4";

  // A first start fills the cache.
  Start(temp / "data", temp / "cache", resources, address, true);

  std::vector<double> toSwitch, toMenu, bare;
  for (int i = 0; i < rounds; ++i) {
    Run r = Start(temp / "data", temp / "cache", resources, address);
    toSwitch.push_back(r.toSwitch);
    toMenu.push_back(r.toMenu);
    bare.push_back(BareWork(temp / "cache", address));
  }
  double s = Median(toSwitch), m = Median(toMenu), b = Median(bare);
  std::printf("warm start, %d rounds (medians):\n", rounds);
  std::printf("  launch to the switch to MainMenu: %8.2f ms\n", s);
  std::printf("  launch to MainMenu loaded:        %8.2f ms (includes the cover's fixed 500 ms)\n", m);
  std::printf("  bare work (4 manifests + catalogue from the cache): %8.2f ms\n", b);
  std::printf("  ratio (switch / bare): %.2f   ratio (loaded - 500 ms) / bare: %.2f\n", s / b, (m - 500) / b);
  server.Stop();
  fs::remove_all(temp);
  return 0;
}
