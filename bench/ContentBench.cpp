// Content pipeline benchmark, side by side in one run:
//  (a) downloading every bundle of a content tree (default: the test fixture) (manifest, then bundle)
//      from a loopback server through the content store, against curl fetching
//      the same files from the same server in one process (keep-alive);
//  (b) loading every bundle from the bundle cache and reading all of its
//      records, against decoding the same PNG pictures with libpng alone.
// Prints the median wall times of several rounds and their ratios.

#include <png.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "content/DataStorage.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Bundle.h"
#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "records/StageRecords.h"
#include "tools/pack/Packer.h"
#include "tools/serve/ContentServer.h"

namespace fs = std::filesystem;
using namespace plumora;
using Wall = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(Wall::time_point a, Wall::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Served {
  std::string name;  // bundle name
  std::string path;  // below the base address
};

std::vector<Served> BundlesOf(const fs::path& root) {
  std::vector<Served> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() == ".manifest" || e.path().filename() == "version") continue;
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

// Every PNG entry of a zip, read into memory.
std::vector<std::vector<unsigned char>> PngsOf(const fs::path& file) {
  std::vector<std::vector<unsigned char>> out;
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    std::string name = zip_get_name(z, i, 0);
    if (name.size() < 4 || name.substr(name.size() - 4) != ".png") continue;
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    std::vector<unsigned char> bytes(st.size);
    zip_file_t* f = zip_fopen_index(z, i, 0);
    zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    out.push_back(std::move(bytes));
  }
  zip_close(z);
  return out;
}

std::size_t DecodeWithLibpng(const std::vector<unsigned char>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return 0;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  return pixels.size();
}

}  // namespace

int main(int argc, char** argv) {
  // bench_content [rounds] [content tree] [resources folder]
  int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  Log::SetStderr(false);
  fs::path source = PLUMORA_SOURCE_DIR;
  fs::path tree = argc > 2 ? fs::path(argv[2]) : source / "tests/fixtures/content";
  fs::path resources = argc > 3 ? fs::path(argv[3]) : source / "tests/fixtures/resources";
  fs::path temp = fs::temp_directory_path() / ("plumora-bench-" + std::to_string(::getpid()));
  fs::path served = temp / "served" / "plumora-4";
  pack::PackOptions options;
  options.content = tree;
  options.output = served;
  options.resources = resources;
  auto report = pack::Pack(options);
  if (!report.ok()) {
    std::cerr << "packing the fixture failed: " << report.problems.front() << "\n";
    return 1;
  }
  ContentServer server(ServerOptions{temp / "served", "127.0.0.1", 0, false});
  if (!server.Start()) {
    std::cerr << "server: " << server.error() << "\n";
    return 1;
  }
  std::string base = server.BaseUrl() + "/plumora-4";
  auto bundles = BundlesOf(served);

  // ---- (a) downloads
  std::vector<double> storeTimes, curlTimes;
  for (int round = 0; round < rounds; ++round) {
    fs::remove_all(temp / "cache");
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
    // One bundle after another, as the start-up sequence fetches them.
    std::size_t next = 0;
    std::function<void()> fetchNext = [&] {
      if (next >= bundles.size()) return;
      const Served& b = bundles[next++];
      store->CallManifest(b.name, b.path, [&, name = b.name](bool) {
        store->CallDownload(name, [&](std::shared_ptr<Bundle>) { ++done; fetchNext(); }, [] {});
      }, [] {});
    };
    fetchNext();
    while (done < bundles.size()) world.Frame();
    storeTimes.push_back(Seconds(t0, Wall::now()));
    IoServices::Uninstall();
    http.reset();

    std::string cmd = "curl -s -f";
    for (const Served& b : bundles) cmd += " -o /dev/null " + base + "/" + b.path + ".manifest -o /dev/null " + base + "/" + b.path;
    auto c0 = Wall::now();
    if (std::system(cmd.c_str()) != 0) {
      std::cerr << "curl failed\n";
      return 1;
    }
    curlTimes.push_back(Seconds(c0, Wall::now()));
  }

  // ---- (b) loading from the cache and reading records
  std::vector<double> loadTimes, pngTimes;
  BundleCache cache(temp / "cache");
  std::vector<fs::path> cachedFiles;
  std::vector<std::vector<unsigned char>> pngs;
  for (const Served& b : bundles) {
    auto versions = cache.ListVersions(b.name);
    if (versions.empty()) continue;
    cachedFiles.push_back(cache.PathOf(b.name, versions.back()));
    for (auto& p : PngsOf(cachedFiles.back())) pngs.push_back(std::move(p));
  }
  std::size_t records = 0, pixels = 0;
  for (int round = 0; round < rounds * 3; ++round) {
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
    pixels = 0;
    for (auto& png : pngs) pixels += DecodeWithLibpng(png);
    pngTimes.push_back(Seconds(p0, Wall::now()));
  }

  double a1 = Median(storeTimes), a2 = Median(curlTimes), b1 = Median(loadTimes), b2 = Median(pngTimes);
  std::printf("bundles: %zu, records read: %zu, pictures: %zu (%zu pixel bytes), rounds: %d\n", bundles.size(),
              records, pngs.size(), pixels, rounds);
  std::printf("(a) download through the content store: %8.3f ms   curl, same files: %8.3f ms   ratio %.2f (goal <= 1.1)\n",
              a1 * 1e3, a2 * 1e3, a1 / a2);
  std::printf("(b) load from cache + read records:     %8.3f ms   libpng alone:     %8.3f ms   ratio %.2f (goal <= 1.3)\n",
              b1 * 1e3, b2 * 1e3, b1 / b2);
  server.Stop();
  fs::remove_all(temp);
  return 0;
}
