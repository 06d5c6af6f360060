// Content pipeline benchmark, each measure interleaved with its baseline in one
// run (store, baseline, store, ...), medians and ranges:
//  (a) downloading every bundle (manifest, then bundle) from a loopback server
//      through the content store into the bundle cache, against libcurl in this
//      process: one multi handle with as many transfers in flight as the store
//      keeps, writing the same files (bundle and order file, temporary file then
//      rename) to the same file system with the same durability promise;
//  (b) loading every bundle from the cache and reading all of its records, as
//      the store takes a list (all fetched ahead, taken in order) and one bundle
//      after another, against reading the same zip entries (libzip) and decoding
//      their PNGs (libpng) on as many threads as the engine's decode pool, and on
//      every core.
//   bench_content [rounds] [served folder]     (default: the demo content the build packed)
#include <curl/curl.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "content/ContentFormats.h"
#include "content/DataStorage.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/Hash.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/io/WorkerPool.h"
#include "records/StageRecords.h"
#include "tools/pack/Packer.h"
#include "tools/serve/ContentServer.h"

namespace fs = std::filesystem;
using namespace plumora;
using Wall = std::chrono::steady_clock;

namespace {

// What the content store does, which the download baseline copies: every
// bundle fetched ahead of the sequence (DataStorage::FetchAhead, as the
// start-up does), over at most this many connections at once.
constexpr long kStoreInFlight = HttpClient::kMaxConnectionsPerHost;
enum class Durability { PerBundle, None };
// Temporary file and rename, nothing flushed (PerBundle: fsync of the bundle
// file, its order file, its folder and the cache root, as the cache once did).
constexpr Durability kStoreDurability = Durability::None;

double Seconds(Wall::time_point a, Wall::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string Range(std::vector<double> v, double scale = 1e3) {
  std::sort(v.begin(), v.end());
  char text[96];
  std::snprintf(text, sizeof text, "median %8.1f ms (range %.1f - %.1f)", v[v.size() / 2] * scale, v.front() * scale,
                v.back() * scale);
  return text;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Served {
  std::string name;  // bundle name
  std::string path;  // below the base address
};

std::vector<Served> BundlesOf(const fs::path& root) {
  std::vector<Served> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() == ".manifest" || e.path().filename() == "version") continue;
    // "name.<hash>": a kept version of a bundle, which the server answers ?h= with.
    if (std::string ext = e.path().extension().string(); ext.size() == 33 && Hash128::FromHex(ext.substr(1))) continue;
    std::string rel = fs::relative(e.path(), root).generic_string();
    out.push_back({e.path().filename().string(), rel});
  }
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.path < b.path; });
  return out;
}

// Loads every record a bundle lists, by its type.
std::size_t ReadAllRecords(Bundle& bundle) {
  std::size_t n = 0;
  for (const auto& r : bundle.Records()) {
    bool ok = false;
    if (r.type == "Sprite") ok = bool(bundle.LoadSprite(r.name));
    else if (r.type == StageSetting::kTypeName) ok = bool(bundle.LoadRecord<StageSetting>(r.name));
    else if (r.type == CustomItem::kTypeName) ok = bool(bundle.LoadRecord<CustomItem>(r.name));
    else if (r.type == CustomBG::kTypeName) ok = bool(bundle.LoadRecord<CustomBG>(r.name));
    else if (r.type == GameSetting::kTypeName) ok = bool(bundle.LoadRecord<GameSetting>(r.name));
    else if (r.type == NoteSetting::kTypeName) ok = bool(bundle.LoadRecord<NoteSetting>(r.name));
    if (ok) ++n;
  }
  return n;
}

// ---- (a) the download baseline: libcurl multi, in process

void SyncPath(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

struct Transfer {
  CURL* easy = nullptr;
  std::size_t bundle = 0;
  bool manifest = true;
  std::string text;      // the manifest
  std::string hashHex;   // from the manifest
  FILE* file = nullptr;  // the bundle's temporary file
  fs::path temp, final;
};

std::size_t ToText(char* data, std::size_t size, std::size_t n, void* t) {
  static_cast<Transfer*>(t)->text.append(data, size * n);
  return size * n;
}
std::size_t ToFile(char* data, std::size_t size, std::size_t n, void* t) {
  return std::fwrite(data, size, n, static_cast<Transfer*>(t)->file) * size;
}

// Every bundle's manifest and then the bundle itself, `inFlight` bundles at a
// time on one multi handle with reused easy handles (kept-alive connections);
// each bundle streams into a temporary file that is renamed into
// <cache>/bundles/<name>/<hash>, and the folder's order file is rewritten the same way.
bool CurlDownload(const std::string& base, const std::vector<Served>& bundles, const fs::path& cache, long inFlight,
                  Durability durability) {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, inFlight);
  std::vector<Transfer> slots(static_cast<std::size_t>(inFlight));
  std::size_t next = 0, done = 0;
  bool ok = true;
  auto start = [&](Transfer& t, bool manifest) {
    t.manifest = manifest;
    const Served& b = bundles[t.bundle];
    std::string url = base + "/" + b.path + (manifest ? ".manifest" : "");
    curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t.easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
    if (manifest) {
      t.text.clear();
      curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, ToText);
    } else {
      fs::path folder = cache / "bundles" / b.name;
      fs::create_directories(folder);
      t.final = folder / t.hashHex;
      t.temp = folder / (".tmp-" + t.hashHex);
      t.file = std::fopen(t.temp.c_str(), "wb");
      curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, ToFile);
    }
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
    curl_multi_add_handle(multi, t.easy);
  };
  auto startNext = [&](Transfer& t) {
    if (next >= bundles.size()) return;
    t.bundle = next++;
    start(t, true);
  };
  for (auto& t : slots) {
    t.easy = curl_easy_init();
    startNext(t);
  }
  int running = 1;
  while (done < bundles.size() && ok) {
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
      curl_multi_remove_handle(multi, m->easy_handle);
      if (m->data.result != CURLE_OK) {
        ok = false;
        break;
      }
      if (t->manifest) {
        auto lines = ReadManifest(t->text);
        if (!lines.hash) {
          ok = false;
          break;
        }
        t->hashHex = lines.hash->ToHex();
        start(*t, false);
        continue;
      }
      std::fflush(t->file);
      if (durability == Durability::PerBundle) ::fsync(fileno(t->file));
      std::fclose(t->file);
      fs::rename(t->temp, t->final);
      fs::path folder = t->final.parent_path();
      fs::path order = folder / ".tmp-order";
      {
        std::ofstream out(order, std::ios::trunc);
        out << t->hashHex << '\n';
      }
      if (durability == Durability::PerBundle) SyncPath(order);
      fs::rename(order, folder / "order");
      if (durability == Durability::PerBundle) {
        SyncPath(folder);
        SyncPath(cache / "bundles");
      }
      ++done;
      startNext(*t);
    }
    if (done < bundles.size()) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  for (auto& t : slots) curl_easy_cleanup(t.easy);
  curl_multi_cleanup(multi);
  return ok;
}

// ---- (b) the load baseline: libzip + libpng

std::size_t DecodeWithLibpng(const std::vector<unsigned char>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return 0;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  return pixels.size();
}

// Opens each bundle file, reads every entry and decodes every PNG, a bundle
// per job on `threads` threads. \returns the decoded pixel bytes.
std::size_t ZipAndLibpng(const std::vector<fs::path>& files, unsigned threads) {
  std::atomic<std::size_t> next{0}, pixels{0};
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      int err = 0;
      zip_t* z = zip_open(files[i].c_str(), ZIP_RDONLY, &err);
      if (!z) continue;
      for (zip_int64_t e = 0; e < zip_get_num_entries(z, 0); ++e) {
        zip_stat_t st;
        zip_stat_index(z, e, 0, &st);
        std::vector<unsigned char> bytes(st.size);
        zip_file_t* f = zip_fopen_index(z, e, 0);
        zip_fread(f, bytes.data(), bytes.size());
        zip_fclose(f);
        std::string name = st.name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png") pixels += DecodeWithLibpng(bytes);
      }
      zip_close(z);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  fs::path served = argc > 2 ? fs::path(argv[2]) : fs::path(PLUMORA_SERVED_DIR) / "plumora-4";
  Log::SetStderr(getenv("BENCH_LOG") != nullptr);
  fs::path temp = fs::temp_directory_path() / ("plumora-bench-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  ContentServer server(ServerOptions{served.parent_path(), "127.0.0.1", 0, false});
  if (!server.Start()) {
    std::cerr << "server: " << server.error() << "\n";
    return 1;
  }
  std::string base = server.BaseUrl() + "/" + served.filename().string();
  auto bundles = BundlesOf(served);
  std::uint64_t bytes = 0;
  for (const Served& b : bundles) bytes += fs::file_size(served / b.path);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  // ---- (a) downloads
  std::vector<double> storeTimes, curlTimes;
  for (int round = 0; round < rounds; ++round) {
    fs::remove_all(temp / "cache");
    {
      World world;
      BundleCache cache(temp / "cache");
      Preferences prefs(temp / "prefs.json");
      auto http = std::make_unique<HttpClient>(world.mainQueue());
      BundleFetch fetch(*http, cache, world.mainQueue());
      IoServices::Install({&prefs, &cache, http.get(), &fetch, nullptr});
      auto* store = world.CreateObject("store")->AddComponent<DataStorage>();
      store->address = base;
      std::size_t done = 0;
      auto t0 = Wall::now();
      // One bundle after another, as the start-up sequence takes them, with
      // every one fetched ahead.
      std::vector<std::pair<std::string, std::string>> ahead;
      for (const Served& b : bundles) ahead.emplace_back(b.name, b.path);
      store->FetchAhead(ahead, {});
      std::size_t next = 0;
      std::function<void()> fetchNext = [&] {
        if (next >= bundles.size()) return;
        const Served& b = bundles[next++];
        store->CallManifest(b.name, b.path, [&, name = b.name](bool) {
          store->CallDownload(name, [&](std::shared_ptr<Bundle>) { ++done; fetchNext(); }, [] {});
        }, [] {});
      };
      fetchNext();
      auto limit = Wall::now() + std::chrono::seconds(20);
      // Frames as fast as they come, but a frame with nothing arrived hands the
      // core to the transfer and commit threads, as the game's paced frames do.
      while (done < bundles.size() && Wall::now() < limit) {
        world.Frame();
        if (world.mainQueue().Empty()) std::this_thread::yield();
      }
      if (done < bundles.size()) {
        std::fprintf(stderr, "the store stopped after %zu of %zu bundles\n", done, bundles.size());
        return 1;
      }
      storeTimes.push_back(Seconds(t0, Wall::now()));
      IoServices::Uninstall();
      http.reset();
    }

    fs::remove_all(temp / "curl-cache");
    auto c0 = Wall::now();
    if (!CurlDownload(base, bundles, temp / "curl-cache", kStoreInFlight, kStoreDurability)) {
      std::cerr << "the libcurl baseline failed\n";
      return 1;
    }
    curlTimes.push_back(Seconds(c0, Wall::now()));
  }

  // ---- (b) loading from the cache and reading records
  BundleCache cache(temp / "cache");
  std::vector<fs::path> cachedFiles;
  std::vector<std::pair<std::string, Hash128>> cachedVersions;
  for (const Served& b : bundles) {
    auto versions = cache.ListVersions(b.name);
    if (versions.empty()) continue;
    cachedFiles.push_back(cache.PathOf(b.name, versions.back()));
    cachedVersions.emplace_back(b.name, versions.back());
  }
  const unsigned poolThreads = static_cast<unsigned>(WorkerPool::Shared().Size());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<double> aheadTimes, loadTimes, samePool, allCores;
  std::size_t records = 0, aheadRecords = 0, pixels = 0;
  for (int round = 0; round < rounds * 3; ++round) {
    // As the store takes a list: every bundle fetched ahead (hash check, open
    // and picture decoding on the worker pool), then taken in order on the
    // main thread, which reads all its records.
    auto a0 = Wall::now();
    {
      World world;
      HttpClient http(world.mainQueue());
      BundleFetch fetch(http, cache, world.mainQueue());
      std::vector<std::shared_ptr<BundleRequest>> requests;
      for (const auto& [name, hash] : cachedVersions)
        requests.push_back(
            fetch.Fetch(name, hash, "http://127.0.0.1:9/unused",
                        {.openWith = BundleLimits{}, .decode = true, .ahead = true}));
      aheadRecords = 0;
      for (auto& r : requests) {
        while (!r->done()) {
          world.mainQueue().Drain();
          std::this_thread::yield();
        }
        if (auto bundle = r->TakeBundle()) {
          aheadRecords += ReadAllRecords(*bundle);
          bundle->Unload(true);
        }
      }
    }
    aheadTimes.push_back(Seconds(a0, Wall::now()));
    // One bundle after another: opened, then every record read.
    auto t0 = Wall::now();
    records = 0;
    for (const fs::path& f : cachedFiles) {
      auto bundle = Bundle::Open(f, f.parent_path().filename().string());
      if (bundle) {
        records += ReadAllRecords(*bundle.value());
        bundle.value()->Unload(true);
      }
    }
    loadTimes.push_back(Seconds(t0, Wall::now()));
    auto p0 = Wall::now();
    pixels = ZipAndLibpng(cachedFiles, poolThreads);
    samePool.push_back(Seconds(p0, Wall::now()));
    auto q0 = Wall::now();
    ZipAndLibpng(cachedFiles, cores);
    allCores.push_back(Seconds(q0, Wall::now()));
  }
  if (aheadRecords != records) {
    std::fprintf(stderr, "fetched ahead, %zu records were read instead of %zu\n", aheadRecords, records);
    return 1;
  }

  std::printf("bundles: %zu (%.1f MB), records read: %zu, pixel bytes decoded: %zu\n", bundles.size(), bytes / 1e6,
              records, pixels);
  std::printf("(a) download, %d rounds interleaved; baseline: libcurl multi, %ld in flight, %s\n", rounds,
              kStoreInFlight,
              kStoreDurability == Durability::PerBundle ? "fsync of file, order file, folder and cache root"
                                                        : "temporary file and rename, no fsync");
  std::printf("    content store   %s\n    libcurl         %s\n    ratio of medians %.2f (goal <= 1.2)\n",
              Range(storeTimes).c_str(), Range(curlTimes).c_str(), Median(storeTimes) / Median(curlTimes));
  std::printf("(b) load from the cache and read every record, %d rounds interleaved\n", rounds * 3);
  std::printf("    content store, fetched ahead  %s\n", Range(aheadTimes).c_str());
  std::printf("    one bundle after another      %s\n", Range(loadTimes).c_str());
  std::printf("    zip + libpng, %2u threads      %s  ratio %.2f\n", poolThreads, Range(samePool).c_str(),
              Median(aheadTimes) / Median(samePool));
  std::printf("    zip + libpng, %2u threads      %s  ratio %.2f (goal <= 1.3)\n", cores, Range(allCores).c_str(),
              Median(aheadTimes) / Median(allCores));
  server.Stop();
  fs::remove_all(temp);
  return 0;
}
