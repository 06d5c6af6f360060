// A player's run, timed as the player feels it: the real scenes drawn
// offscreen, frames paced at 60 Hz as the program paces them (only changed
// frames drawn), the demo content served on loopback, advertisements off.
// Each round starts from empty folders and runs, in turn, each against its
// floor measured in the same round right after it:
//  (b) first visit: the Play press to the dressed stage drawn with the cover
//      gone, pressing Download as soon as it can be pressed; the floor is the
//      scene flow's fixed waits (covering and uncovering, 0.5 s each) plus
//      libcurl multi fetching the same files (the version file, every
//      manifest and bundle, as many in flight as the store keeps) plus the
//      bare decode and upload below;
//  (a) cached revisit: the same after going back to the menu; the floor is the
//      fixed waits plus opening the same bundles with libzip, decoding every
//      picture with libpng one picture per job on every core the process may
//      run on, and uploading each as a texture on the main thread;
//  (d) the longest frame during (a), (b) and a save (Camera, Save, Yes until
//      the saved message shows).
// The warm start (c) is bench_warm_process (a whole process per start).
// Run it as it is and pinned to two cores: taskset -c 0,1 bench_player_run.
//
//   bench_player_run [rounds] [stage] [reaction ms]    (SDL_VIDEODRIVER defaults to offscreen)
// With a reaction time, Download is pressed that long after it can be
// pressed, as a player's finger comes, and (b) leaves the wait out. Without
// one (0, the default) the press comes in the frame the button is uncovered,
// while the frame that shows it is still being drawn.

#include <GLES2/gl2.h>
#include <curl/curl.h>
#include <png.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "bench/BenchKit.h"
#include "catalogue/MainMenu.h"
#include "content/ContentFormats.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/WorkerPool.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Platform.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/GallerySaver.h"
#include "engine/ui/Selectable.h"
#include "records/StageNames.h"
#include "scenes/Scenes.h"
#include "stage/StageControl.h"
#include "tools/serve/ContentServer.h"
#include "widgets/Warning.h"

namespace fs = std::filesystem;
using namespace plumora;
using namespace plumora::bench;

namespace {

// Frames as GameLoop::Run paces them, each timed.
class Paced {
 public:
  explicit Paced(World& world) : world_(world), pacer_(world.mainQueue(), 60) {}
  void Frame() {
    double t0 = NowMs();
    world_.Frame();
    longest_ = std::max(longest_, NowMs() - t0);
    pacer_.Wait();
  }
  // Frames until the condition holds after a frame; false after `seconds`.
  template <class F>
  bool Until(F condition, double seconds = 60) {
    double end = NowMs() + seconds * 1000;
    while (!condition()) {
      if (NowMs() > end) return false;
      Frame();
    }
    return true;
  }
  // The longest frame since the last call.
  double TakeLongest() { return std::exchange(longest_, 0.0); }

 private:
  World& world_;
  FramePacer pacer_;
  double longest_ = 0;
};

bool Shown(World& world, const char* name) { return world.FindActive(name) != nullptr; }
bool Covered(World& world) { return Shown(world, "Cover"); }

bool Press(World& world, const char* name) {
  Object* o = world.FindActive(name);
  Button* b = o ? o->GetComponent<Button>() : nullptr;
  if (!b) return false;
  b->Press();
  return true;
}

bool Playing() { return StageControl::Instance && StageControl::Instance->isPlay; }

struct Visit {
  double toDownload = 0;  // Play press to the Download button pressable (first visit)
  double download = 0;    // Download press to GetReady
  double build = 0;       // GetReady to the stage drawn
  double total = 0;       // Play press to the stage drawn, uncovered
  double longest = 0;     // longest frame
};

// Times the log lines of interest as they arrive.
class Stamps {
 public:
  Stamps() {
    id_ = Log::AddSink([this](const LogLine& line) {
      if (line.text == "GetReady") getReady_ = NowMs();
    });
  }
  ~Stamps() { Log::RemoveSink(id_); }
  double getReady() const { return getReady_; }

 private:
  std::size_t id_;
  std::atomic<double> getReady_{0};
};

// From the Play press to the stage built, drawn and uncovered; on a first
// visit Download is pressed `reactionMs` after it can be.
bool PlayStage(World& world, Paced& paced, Stamps& stamps, bool firstVisit, double reactionMs, Visit& out) {
  paced.TakeLongest();
  double t0 = NowMs(), pressed = 0, pressable = 0;
  if (!Press(world, "Play")) return false;
  bool ok = paced.Until([&] {
    if (firstVisit && !pressed && Shown(world, "Download") && !Covered(world)) {
      if (!pressable) pressable = NowMs();
      if (NowMs() - pressable >= reactionMs) {
        pressed = NowMs();
        Press(world, "Download");
      }
    }
    return Playing() && !Covered(world);
  });
  if (!ok) return false;
  paced.Frame();  // the frame that shows it
  double end = NowMs();
  out.total = end - t0 - (pressed ? pressed - pressable : 0);
  out.longest = paced.TakeLongest();
  out.build = end - stamps.getReady();
  if (firstVisit) {
    out.toDownload = pressable - t0;
    out.download = stamps.getReady() - pressed;
  }
  return true;
}

bool AnswerNo(World& world, Paced& paced) {
  // The reset question of every visit after the first.
  if (!paced.Until([&] { return Shown(world, "No"); }, 10)) return false;
  Press(world, "No");
  return paced.Until([&] { return !Shown(world, "WarningPanel"); }, 10);
}

bool Leave(World& world, Paced& paced) {
  if (!Press(world, "Home")) return false;
  if (!paced.Until([&] { return Shown(world, "Yes"); }, 10)) return false;
  Press(world, "Yes");
  return paced.Until([&] { return MainMenu::Instance && !Covered(world) && Shown(world, "Play"); });
}

// Camera, Save, Yes, until the saved message shows. \returns its longest frame, or -1.
double Save(World& world, Paced& paced) {
  paced.TakeLongest();
  if (!Press(world, "Camera")) return -1;
  if (!paced.Until([&] { return Shown(world, "Save"); }, 10)) return -1;
  Press(world, "Save");
  if (!paced.Until([&] { return Shown(world, "Yes"); }, 10)) return -1;
  Press(world, "Yes");
  bool saved = paced.Until([&] {
    return Warning::Instance && Warning::Instance->description &&
           Warning::Instance->description->text.rfind("saved to ", 0) == 0 && Warning::Instance->warningPanel->activeSelf();
  });
  return saved ? paced.TakeLongest() : -1;
}

// ---- the floors

std::size_t Keep(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}
std::size_t ToFile(char* data, std::size_t size, std::size_t n, void* file) {
  return std::fwrite(data, size, n, static_cast<FILE*>(file)) * size;
}

// The version file, then every manifest and, as each arrives, its bundle into
// `folder`, `inFlight` transfers at a time on one multi handle. \returns ms, or -1.
double CurlFetch(const std::string& base, const std::string& stage, const std::vector<std::string>& bundles,
                 const fs::path& folder, long inFlight) {
  fs::create_directories(folder);
  double t0 = NowMs();
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, inFlight);
  struct Transfer {
    CURL* easy;
    std::string text;
    FILE* file = nullptr;
    std::string name;
    bool manifest;
  };
  std::vector<std::unique_ptr<Transfer>> transfers;
  auto add = [&](const std::string& url, const std::string& name, bool manifest) {
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    t->name = name;
    t->manifest = manifest;
    curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t->easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
    if (manifest || name.empty()) {
      curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, Keep);
      curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->text);
    } else {
      t->file = std::fopen((folder / name).c_str(), "wb");
      curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, ToFile);
      curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t->file);
    }
    curl_multi_add_handle(multi, t->easy);
    transfers.push_back(std::move(t));
  };
  add(base + "/" + stage + "/version", "", false);
  for (const std::string& b : bundles) add(base + "/" + stage + "/" + b + ".manifest", b, true);
  bool ok = true;
  std::size_t done = 0;
  while (done < transfers.size() && ok) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
      curl_multi_remove_handle(multi, m->easy_handle);
      ++done;
      if (m->data.result != CURLE_OK) ok = false;
      if (t->file) std::fclose(t->file), t->file = nullptr;
      if (ok && t->manifest) add(base + "/" + stage + "/" + t->name, t->name, false);
    }
    if (done < transfers.size()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  for (auto& t : transfers) curl_easy_cleanup(t->easy);
  curl_multi_cleanup(multi);
  return ok ? NowMs() - t0 : -1;
}

// Every picture of the files decoded with libpng, one picture per job on
// `threads` threads (each opens the archives it reads with libzip), then each
// uploaded as a texture on this thread. \returns {decode ms, upload ms}.
std::pair<double, double> DecodeAndUpload(const std::vector<fs::path>& files, std::size_t threads, int& pictures) {
  double t0 = NowMs();
  struct Job {
    std::size_t file;
    zip_uint64_t entry;
  };
  std::vector<Job> jobs;
  for (std::size_t f = 0; f < files.size(); ++f) {
    int err = 0;
    zip_t* z = zip_open(files[f].c_str(), ZIP_RDONLY, &err);
    if (!z) continue;
    for (zip_int64_t e = 0; e < zip_get_num_entries(z, 0); ++e) {
      std::string name = zip_get_name(z, static_cast<zip_uint64_t>(e), 0);
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        jobs.push_back({f, static_cast<zip_uint64_t>(e)});
    }
    zip_close(z);
  }
  std::vector<Image> images(jobs.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    std::map<std::size_t, zip_t*> open;
    for (std::size_t i; (i = next++) < jobs.size();) {
      zip_t*& z = open[jobs[i].file];
      int err = 0;
      if (!z) z = zip_open(files[jobs[i].file].c_str(), ZIP_RDONLY, &err);
      if (!z) continue;
      zip_stat_t st;
      zip_stat_index(z, jobs[i].entry, 0, &st);
      std::vector<unsigned char> bytes(st.size);
      zip_file_t* f = zip_fopen_index(z, jobs[i].entry, 0);
      zip_fread(f, bytes.data(), bytes.size());
      zip_fclose(f);
      png_image png{};
      png.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) continue;
      png.format = PNG_FORMAT_RGBA;
      Image image = Image::Make(static_cast<int>(png.width), static_cast<int>(png.height));
      png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr);
      images[i] = std::move(image);
    }
    for (auto& [f, z] : open)
      if (z) zip_close(z);
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  double t1 = NowMs();
  std::vector<GLuint> textures;
  for (const Image& image : images)
    if (image.width > 0) textures.push_back(UploadTexture(image));
  glFinish();
  double t2 = NowMs();
  glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
  pictures = static_cast<int>(textures.size());
  return {t1 - t0, t2 - t1};
}

// The cached files of the stage's bundles (the newest version of each).
std::vector<fs::path> CachedFiles(const fs::path& cacheDir, const std::vector<std::string>& names) {
  std::vector<fs::path> out;
  for (const std::string& name : names) {
    fs::path folder = cacheDir / "bundles" / name;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec))
      if (e.is_regular_file() && e.path().filename().string().size() == 32) out.push_back(e.path());
  }
  return out;
}

struct Round {
  Visit first, again;
  double save = 0;
  double fixed = 0, curl = 0, decode = 0, upload = 0;
  int pictures = 0;
};

std::string Figures(std::vector<double> v) {
  char text[96];
  std::string out;
  for (double x : v) {
    std::snprintf(text, sizeof text, "%8.0f", x);
    out += text;
  }
  std::sort(v.begin(), v.end());
  std::snprintf(text, sizeof text, "   (median %.0f)", v[v.size() / 2]);
  return out + text;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string stage = argc > 2 ? argv[2] : "";
  double reactionMs = argc > 3 ? std::max(0.0, std::atof(argv[3])) : 0;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Log::SetStderr(false);
  fs::path served = fs::path(PLUMORA_BINARY_DIR) / "served";
  if (!DemoContentPacked(served)) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  fs::path temp = RunFolder("plumora-player-run");
  ContentServer server(ServerOptions{served, "127.0.0.1", 0, false});
  if (!server.Start()) return 1;
  const std::string address = server.BaseUrl() + "/plumora-4";

  Platform platform(PlayerRunOptions());
  if (!OpenPlatform(platform)) return 1;

  std::vector<Round> results;
  for (int r = 0; r < rounds; ++r) {
    Round round;
    fs::path dir = temp / ("round" + std::to_string(r));
    std::vector<std::string> bundles;  // the stage's, as the first visit fetched them
    std::string stagelc;
    {
      GameServices game(dir / "data", dir / "cache", fs::path(PLUMORA_SOURCE_DIR) / "resources");
      World& world = game.world;
      DesktopGallery gallery(dir / "pictures", world.mainQueue());
      DeviceServices::Install({&gallery, nullptr, "Plumora"});
      SceneConfig config{address};
      config.ads = false;
      RegisterScenes(world, config);
      world.SetPlatform(&platform);
      Paced paced(world);
      Stamps stamps;
      world.LoadScene(kStartScene);
      bool ok = paced.Until([&] {
        if (Shown(world, "ContinuePanel")) Press(world, "Continue");
        return MainMenu::Instance && !MainMenu::Instance->stageList.empty() && !Covered(world) && Shown(world, "Play");
      });
      if (ok && !stage.empty()) {
        MainMenu& menu = *MainMenu::Instance;
        for (std::size_t i = 0; i < menu.stageList.size(); ++i)
          if (menu.stageList[i].name == stage) menu.GotoStage(static_cast<int>(i) - menu.currentStage);
      }
      ok = ok && PlayStage(world, paced, stamps, true, reactionMs, round.first);
      if (ok) {
        stagelc = ToLower(GameControl::CurrentStage());
        bundles = *StageControl::Instance->assets;
        round.fixed = 2 * (SceneControl::Instance ? SceneControl::Instance->transitionTime : 0.5) * 1000;
      }
      ok = ok && Leave(world, paced) && PlayStage(world, paced, stamps, false, 0, round.again) && AnswerNo(world, paced);
      if (ok) round.save = Save(world, paced);
      for (int i = 0; i < 30; ++i) paced.Frame();
      world.SetPlatform(nullptr);
      DeviceServices::Uninstall();
      if (!ok || round.save < 0) {
        std::fprintf(stderr, "round %d: the run did not get through (see the log in %s)\n", r, dir.c_str());
        return 1;
      }
    }
    // The floors, right after the run, on the same files.
    std::vector<std::string> all = bundles;
    all.insert(all.begin(), stage_names::StageSettingBundle(stagelc));
    round.curl = CurlFetch(address, stagelc, all, dir / "curl", HttpClient::kMaxConnectionsPerHost);
    std::vector<std::string> opened = all;
    for (const auto& slot : stage_names::kBGSlots) opened.emplace_back(slot.name);
    auto [decode, upload] = DecodeAndUpload(CachedFiles(dir / "cache", opened), WorkerPool::UsableCores(), round.pictures);
    round.decode = decode;
    round.upload = upload;
    results.push_back(round);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  server.Stop();

  auto column = [&](auto get) {
    std::vector<double> v;
    for (const Round& r : results) v.push_back(get(r));
    return Figures(v);
  };
  std::printf("a player's run, paced at 60 Hz, %zu cores usable, %d rounds (each round's figure, ms):\n",
              WorkerPool::UsableCores(), rounds);
  if (reactionMs > 0) std::printf("(Download pressed %.0f ms after it could be, a player's reaction; left out of (b))\n", reactionMs);
  std::printf("(b) first visit, Play to the stage drawn      %s\n", column([](const Round& r) { return r.first.total; }).c_str());
  std::printf("      Play to Download pressable              %s\n", column([](const Round& r) { return r.first.toDownload; }).c_str());
  std::printf("      Download press to GetReady              %s\n", column([](const Round& r) { return r.first.download; }).c_str());
  std::printf("      GetReady to the stage drawn             %s\n", column([](const Round& r) { return r.first.build; }).c_str());
  std::printf("    floor: fixed waits + curl + decode + upload %s\n",
              column([](const Round& r) { return r.fixed + r.curl + r.decode + r.upload; }).c_str());
  std::printf("      libcurl multi, the same files           %s\n", column([](const Round& r) { return r.curl; }).c_str());
  std::printf("    ratio                                      %s\n",
              column([](const Round& r) { return 100 * r.first.total / (r.fixed + r.curl + r.decode + r.upload); }).c_str());
  std::printf("(a) cached revisit, Play to the stage drawn   %s\n", column([](const Round& r) { return r.again.total; }).c_str());
  std::printf("      GetReady to the stage drawn             %s\n", column([](const Round& r) { return r.again.build; }).c_str());
  std::printf("    floor: fixed waits + decode + upload      %s\n",
              column([](const Round& r) { return r.fixed + r.decode + r.upload; }).c_str());
  std::printf("      fixed waits                             %s\n", column([](const Round& r) { return r.fixed; }).c_str());
  std::printf("      decode, one picture per job, %3d pictures %s\n", results.front().pictures,
              column([](const Round& r) { return r.decode; }).c_str());
  std::printf("      upload on the main thread               %s\n", column([](const Round& r) { return r.upload; }).c_str());
  std::printf("    ratio (percent)                            %s\n",
              column([](const Round& r) { return 100 * r.again.total / (r.fixed + r.decode + r.upload); }).c_str());
  std::printf("(d) longest frame: first visit                %s\n", column([](const Round& r) { return r.first.longest; }).c_str());
  std::printf("                   cached revisit             %s\n", column([](const Round& r) { return r.again.longest; }).c_str());
  std::printf("                   save                       %s\n", column([](const Round& r) { return r.save; }).c_str());
  std::error_code ec;
  fs::remove_all(temp, ec);
  curl_global_cleanup();
  return 0;
}
