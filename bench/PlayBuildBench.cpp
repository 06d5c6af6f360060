// Building a demo stage from the cache: from the stage controller's GetReady
// to isPlay, headless with frames not capped, against the bare work it cannot
// avoid: opening the same bundles and reading the same records (which decodes
// the same pictures) with the same libraries, one picture per job on every
// core. Also counts the frames the build takes and estimates what its frames
// cost: frames × the play scene's idle frame. Headless and unpaced: what a
// player feels is bench_player_run.
// Prints medians of several rounds.
//
//   bench_play_build [rounds] [stage] [served folder]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench/BenchKit.h"
#include "content/ContentFormats.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/BundleCache.h"
#include "engine/io/HttpClient.h"
#include "engine/io/WorkerPool.h"
#include "engine/ui/Selectable.h"
#include "scenes/Scenes.h"
#include "records/CustomBG.h"
#include "records/CustomItem.h"
#include "stage/StageControl.h"
#include "records/StageNames.h"
#include "records/StageRecords.h"
#include "tools/serve/ContentServer.h"

namespace fs = std::filesystem;
using namespace plumora;
using namespace plumora::bench;
using Wall = std::chrono::steady_clock;

namespace {

double Ms(Wall::time_point a, Wall::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Run {
  double build = 0;   // GetReady to isPlay
  int frames = 0;     // frames of the build
  double idle = 0;    // median frame of the built, idle play scene
  std::vector<std::string> bundles;
};

void Press(World& world, const char* name) {
  if (Object* o = world.FindActive(name))
    if (auto* b = o->GetComponent<Button>()) b->Press();
}

// One start of the game to the main menu, then Play on `stage` until it is built.
Run Visit(const fs::path& data, const fs::path& cacheDir, const fs::path& resources, const std::string& address,
          const std::string& stage) {
  Run run;
  GameServices game(data, cacheDir, resources);
  World& world = game.world;
  RegisterScenes(world, SceneConfig{address});
  RunToMainMenu(world, true);
  GameControl::Instance->GotoPlay(stage);
  // The build starts in the frame in which the download screen hands the
  // bundle list over (AddAssetsList, then GetReady, in the same call).
  Wall::time_point start{};
  while (!(StageControl::Instance && StageControl::Instance->isPlay)) {
    auto before = Wall::now();
    world.Frame();
    Press(world, "Download");  // a first visit
    if (StageControl::Instance && StageControl::Instance->assets && start == Wall::time_point{}) start = before;
    if (start != Wall::time_point{}) ++run.frames;
  }
  run.build = Ms(start, Wall::now());
  run.bundles = *StageControl::Instance->assets;
  Press(world, "No");
  std::vector<double> idle;
  for (int i = 0; i < 120; ++i) {
    auto before = Wall::now();
    world.Frame();
    if (i >= 60) idle.push_back(Ms(before, Wall::now()));
  }
  run.idle = Median(idle);
  return run;
}

// The bundles opened and their records read, every picture decoded as its
// own job on every usable core: one picture per job keeps every core busy to
// the end, where one bundle per thread waits for its largest bundle.
double BareWork(const fs::path& cacheDir, const std::string& address, const std::string& stage,
                const std::vector<std::string>& bundles) {
  struct Job {
    std::string name;
    std::string path;
    int kind;  // 0 stage settings, 1 category, 2 background slot
  };
  const std::string setting = stage_names::StageSettingBundle(stage);
  std::vector<Job> jobs{{setting, stage + "/" + setting, 0}};
  for (const std::string& b : bundles) jobs.push_back({b, stage + "/" + b, b.find("_sub") == std::string::npos ? 1 : 2});
  for (const auto& slot : stage_names::kBGSlots) jobs.push_back({std::string(slot.name), std::string(slot.name), 2});
  // The versions are the manifests' (the game has them registered already).
  MainQueue queue;
  HttpClient http(queue);
  BundleCache cache(cacheDir);
  std::vector<fs::path> files;
  for (const Job& j : jobs) {
    auto r = http.GetText(address + "/" + j.path + ".manifest");
    while (!r->done()) queue.Drain();
    files.push_back(cache.PathOf(j.name, *ReadManifest(r->text()).hash));
  }

  auto t0 = Wall::now();
  std::vector<std::shared_ptr<Bundle>> opened;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    auto bundle = Bundle::Open(files[i], jobs[i].name);
    if (!bundle) return -1;
    opened.push_back(bundle.value());
  }
  // Every picture of every bundle queued at once, one job each, on the pool
  // the engine decodes on (one thread per usable core).
  for (auto& b : opened) b->DecodeAhead();
  std::atomic<int> failed{0};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Bundle& bundle = *opened[i];
    bool ok = jobs[i].kind == 0   ? bool(bundle.LoadRecord<StageSetting>(stage_records::kStageRecord))
              : jobs[i].kind == 1 ? bool(bundle.LoadRecord<CustomItem>(stage_records::kCustomRecord))
                                  : bool(bundle.LoadRecord<CustomBG>(stage_records::kCustomRecord));
    if (!ok) ++failed;
  }
  double ms = Ms(t0, Wall::now());
  return failed ? -1 : ms;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  std::string stage = argc > 2 ? argv[2] : "sweetie";
  fs::path served = argc > 3 ? fs::path(argv[3]) : fs::path(PLUMORA_BINARY_DIR) / "served";
  fs::path resources = fs::path(PLUMORA_SOURCE_DIR) / "resources";
  if (!fs::exists(served / "plumora-4" / "gamesetting")) {
    std::fprintf(stderr, "no packed demo content in %s\n", served.c_str());
    return 1;
  }
  Log::SetStderr(false);
  fs::path temp = RunFolder("plumora-playbuild");
  ContentServer server(ServerOptions{served, "127.0.0.1", 0, false});
  if (!server.Start()) return 1;
  std::string address = server.BaseUrl() + "/plumora-4";

  // A first visit fills the cache.
  Visit(temp / "data", temp / "cache", resources, address, stage);

  std::vector<double> build, idle, waits, bare;
  std::vector<double> frames;
  for (int i = 0; i < rounds; ++i) {
    Run r = Visit(temp / "data", temp / "cache", resources, address, stage);
    build.push_back(r.build);
    frames.push_back(r.frames);
    idle.push_back(r.idle);
    waits.push_back(r.frames * r.idle);
    bare.push_back(BareWork(temp / "cache", address, stage, r.bundles));
  }
  double b = Median(build), f = Median(frames), w = Median(waits), x = Median(bare);
  std::printf("building %s from the cache, %d rounds (medians), %zu cores:\n", stage.c_str(), rounds,
              WorkerPool::UsableCores());
  std::printf("  GetReady to isPlay:               %8.2f ms in %.0f frames\n", b, f);
  std::printf("  idle play-scene frame:            %8.3f ms; frames x idle frame: %.2f ms (%.0f%% of the build)\n",
              Median(idle), w, 100 * w / b);
  std::printf("  bare work (bundles opened, one picture per job on every core, records read): %8.2f ms\n", x);
  std::printf("  ratio (build / bare): %.2f   ratio (build - frames x idle) / bare: %.2f\n", b / x, (b - w) / x);
  server.Stop();
  fs::remove_all(temp);
  return 0;
}
