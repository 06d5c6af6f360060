#pragma once
// A headless world wired to real content: the fixture content tree packed by
// the real packer into a temporary server folder ("<tmp>/served/plumora-4"),
// served on loopback by the real content server (with its fault injection),
// and the game's I/O services (preferences, bundle cache, HTTP with short
// time-outs, bundle fetch, built-in resources) installed over temporary folders.
//
// Link: plumora_pack plumora_serve plumora_io.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/io/BundleCache.h"
#include "engine/io/BundleFetch.h"
#include "engine/io/HttpClient.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
#include "tests/testkit/HeadlessWorld.h"
#include "tests/testkit/TempDir.h"
#include "tools/pack/Packer.h"
#include "tools/serve/ContentServer.h"

namespace plumora::testkit {

inline HttpSettings QuickHttp() {
  HttpSettings s;
  s.connectTimeout = std::chrono::milliseconds(2000);
  s.lowSpeedTime = std::chrono::seconds(1);
  return s;
}

class ContentWorld {
 public:
  // Packs `contentTree` (default: the fixture) once per ContentWorld.
  explicit ContentWorld(std::filesystem::path contentTree = {}) {
    if (contentTree.empty()) contentTree = SourceDir() / "tests/fixtures/content";
    served_ = temp_.path() / "served" / "plumora-4";
    pack::PackOptions options;
    options.content = contentTree;
    options.output = served_;
    options.resources = SourceDir() / "tests/fixtures/resources";
    auto report = pack::Pack(options);
    for (auto& p : report.problems) ADD_FAILURE() << "fixture content problem: " << p;

    server_ = std::make_unique<ContentServer>(ServerOptions{temp_.path() / "served", "127.0.0.1", 0, false});
    if (!server_->Start()) ADD_FAILURE() << "content server: " << server_->error();
    OpenServices();
  }

  // Content packed elsewhere, served as it is: `root` holds "plumora-4" (the
  // build's packed demo content), read with its own built-in resources.
  struct Packed {
    std::filesystem::path root;
    std::filesystem::path resources;
  };
  explicit ContentWorld(const Packed& packed) {
    served_ = packed.root / "plumora-4";
    resources_ = std::make_unique<Resources>(packed.resources);
    server_ = std::make_unique<ContentServer>(ServerOptions{packed.root, "127.0.0.1", 0, false});
    if (!server_->Start()) ADD_FAILURE() << "content server: " << server_->error();
    OpenServices();
  }

  // Replaces the HTTP client (and the fetch over it) with one on `settings`;
  // call before anything is requested.
  void UseHttp(const HttpSettings& settings) {
    fetch_.reset();
    http_ = std::make_unique<HttpClient>(world_->world().mainQueue(), settings);
    fetch_ = std::make_unique<BundleFetch>(*http_, *cache_, world_->world().mainQueue());
    IoServices::Install({prefs_.get(), cache_.get(), http_.get(), fetch_.get(), resources_.get()});
  }

  ~ContentWorld() {
    IoServices::Uninstall();
    fetch_.reset();
    http_.reset();  // before the cache, which its transfers write into
  }

  // Packs another content tree over the served folder (a new content release).
  void Repack(const std::filesystem::path& contentTree) {
    pack::PackOptions options;
    options.content = contentTree;
    options.output = served_;
    options.resources = SourceDir() / "tests/fixtures/resources";
    auto report = pack::Pack(options);
    for (auto& p : report.problems) ADD_FAILURE() << "content problem: " << p;
  }

  // A copy of the fixture content tree to change, under the temporary folder.
  std::filesystem::path CopyFixture(const std::string& name) {
    auto to = temp_.path() / name;
    std::filesystem::copy(SourceDir() / "tests/fixtures/content", to, std::filesystem::copy_options::recursive);
    return to;
  }

  // Replaces the services as a new run of the program would find them: the
  // preferences reloaded from disk and a fresh HTTP client, same folders.
  void Restart() {
    IoServices::Uninstall();
    fetch_.reset();
    http_.reset();
    prefs_.reset();
    world_ = std::make_unique<HeadlessWorld>();
    OpenServices();
  }

  HeadlessWorld& headless() { return *world_; }
  World& world() { return world_->world(); }
  LogCapture& log() { return world_->log(); }
  ContentServer& server() { return *server_; }
  Preferences& prefs() { return *prefs_; }
  BundleCache& cache() { return *cache_; }
  const std::filesystem::path& served() const { return served_; }
  const std::filesystem::path& dataDir() const { return data_; }
  // The base address the game is configured with.
  std::string address() const { return server_->BaseUrl() + "/plumora-4"; }
  // The URL path the server sees for a resource below the base address.
  static std::string UrlPath(const std::string& relative) { return "/plumora-4/" + relative; }

  // Steps frames until `condition` holds, sleeping a little between frames so
  // network work can arrive. The limit guards against hangs only.
  bool RunUntil(const std::function<bool()>& condition, double wallSeconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      world_->Step();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  // Steps frames for a while of wall time (to let requests that should not
  // change anything arrive).
  void RunFor(double wallSeconds) {
    RunUntil([] { return false; }, wallSeconds);
  }

 private:
  void OpenServices() {
    data_ = temp_.path() / "data";
    if (!cache_) cache_ = std::make_unique<BundleCache>(temp_.path() / "cache");
    cache_->SweepTemporaries();
    prefs_ = std::make_unique<Preferences>(data_ / "prefs.json");
    if (!world_) world_ = std::make_unique<HeadlessWorld>();
    http_ = std::make_unique<HttpClient>(world_->world().mainQueue(), QuickHttp());
    fetch_ = std::make_unique<BundleFetch>(*http_, *cache_, world_->world().mainQueue());
    if (!resources_) resources_ = std::make_unique<Resources>(SourceDir() / "tests/fixtures/resources");
    IoServices::Install({prefs_.get(), cache_.get(), http_.get(), fetch_.get(), resources_.get()});
  }

  TempDir temp_;
  std::filesystem::path served_;
  std::filesystem::path data_;
  std::unique_ptr<ContentServer> server_;
  std::unique_ptr<BundleCache> cache_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<HeadlessWorld> world_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<BundleFetch> fetch_;
};

}  // namespace plumora::testkit
