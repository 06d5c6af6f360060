#include "engine/io/BundleFetch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "tests/engine/io/NetFixture.h"

namespace plumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class BundleFetchTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    v1_ = Pattern(200000, 7);
    v2_ = Pattern(150000, 11);
    WriteBytes(root_ / "stage" / "stage_cover", v1_);
    cache_ = std::make_unique<BundleCache>(temp_.path() / "cache");
    HttpSettings settings = QuickSettings();
    // A stall after some bytes is caught within a few seconds; a small answer
    // that a loaded machine delays past one second must not count as a stall.
    settings.lowSpeedLimit = 20000;
    settings.lowSpeedTime = std::chrono::seconds(3);
    http_ = std::make_unique<HttpClient>(queue_, settings);
    fetch_ = std::make_unique<BundleFetch>(*http_, *cache_, queue_);
  }
  void TearDown() override {
    fetch_.reset();
    http_.reset();  // before the cache it commits into
  }

  // Nothing but committed versions (and the order record) in the name's
  // folder, and nothing but names' folders in the bundles folder, where
  // downloads are written first.
  std::vector<std::string> StrayFiles(const std::string& name) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cache_->folder() / BundleCache::EncodeName(name), ec)) {
      auto file = e.path().filename().string();
      if (file != "order" && !Hash128::FromHex(file)) out.push_back(file);
    }
    for (const auto& e : fs::directory_iterator(cache_->folder(), ec))
      if (!e.is_directory()) out.push_back(e.path().filename().string());
    return out;
  }

  std::string coverUrl() const { return Url("/stage/stage_cover"); }

  std::string v1_, v2_;
  std::unique_ptr<BundleCache> cache_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<BundleFetch> fetch_;
};

TEST_F(BundleFetchTest, DownloadsIntoTheCacheThenServesFromIt) {
  auto first = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  ASSERT_TRUE(Finish(first));
  ASSERT_TRUE(first->ok()) << first->error();
  EXPECT_FALSE(first->fromCache());
  EXPECT_TRUE(first->cached());
  EXPECT_EQ(first->path(), cache_->PathOf("stage_cover", HashBytes(v1_)));
  EXPECT_EQ(ReadBytes(first->path()), v1_);
  EXPECT_FLOAT_EQ(first->progress(), 1.0f);
  EXPECT_TRUE(cache_->IsCached("stage_cover", HashBytes(v1_)));
  EXPECT_EQ(server_->RequestCount("/stage/stage_cover"), 1u);

  auto second = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  EXPECT_FALSE(second->done());  // even a cache hit answers at a drain
  queue_.Drain();
  ASSERT_TRUE(second->done());
  EXPECT_TRUE(second->ok());
  EXPECT_TRUE(second->fromCache());
  EXPECT_EQ(second->path(), first->path());
  EXPECT_FLOAT_EQ(second->progress(), 1.0f);
  EXPECT_EQ(server_->RequestCount("/stage/stage_cover"), 1u) << "downloaded again";
  EXPECT_TRUE(StrayFiles("stage_cover").empty());
}

// A cached version damaged on disk is not served: it is a miss, downloaded
// again, whether the fetch is ahead of need or not.
TEST_F(BundleFetchTest, ADamagedCachedVersionIsDownloadedAgain) {
  ASSERT_TRUE(Finish(fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl())));
  auto cached = cache_->PathOf("stage_cover", HashBytes(v1_));
  std::size_t downloads = 1;
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "when needed");
    {
      std::fstream f(cached, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(1000);
      f.put('\x5a');
    }
    LogCapture log;
    auto again = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl(), {.ahead = ahead});
    ASSERT_TRUE(Finish(again));
    ASSERT_TRUE(again->ok()) << again->error();
    EXPECT_FALSE(again->fromCache());
    EXPECT_EQ(server_->RequestCount("/stage/stage_cover"), ++downloads);
    EXPECT_EQ(ReadBytes(cached), v1_) << "the damaged copy was replaced";
    EXPECT_TRUE(log.ContainsPart("is damaged (its bytes do not match its hash); downloading it again"));
  }
}

// Asked to open what it fetched, a fetch that is no archive still delivers
// the file, with the reason it cannot be opened instead of a bundle: after a
// download, and from the cache whether ahead of need or not.
TEST_F(BundleFetchTest, AVersionThatCannotBeOpenedComesWithTheReason) {
  LogCapture log;
  for (bool ahead : {false, false, true}) {
    auto r = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl(), {.openWith = BundleLimits{}, .ahead = ahead});
    ASSERT_TRUE(Finish(r));
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->TakeBundle(), nullptr);
    EXPECT_EQ(r->openError(), "Bundle stage_cover cannot be loaded: not a readable archive (Not a zip archive)");
  }
  EXPECT_EQ(server_->RequestCount("/stage/stage_cover"), 1u);
}

TEST_F(BundleFetchTest, NewVersionsBecomeTheNewestCached) {
  auto a = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  ASSERT_TRUE(Finish(a) && a->ok());
  WriteBytes(root_ / "stage" / "stage_cover", v2_);
  auto b = fetch_->Fetch("stage_cover", HashBytes(v2_), coverUrl());
  ASSERT_TRUE(Finish(b) && b->ok()) << b->error();
  EXPECT_EQ(cache_->ListVersions("stage_cover"), (std::vector<Hash128>{HashBytes(v1_), HashBytes(v2_)}));
  EXPECT_EQ(ReadBytes(b->path()), v2_);
  EXPECT_EQ(ReadBytes(a->path()), v1_);
}

TEST_F(BundleFetchTest, AHashMismatchCachesNothing) {
  // The server holds v1 while the manifest promised v2; and a server that
  // sends the right length of wrong bytes.
  auto promised = fetch_->Fetch("stage_cover", HashBytes(v2_), coverUrl());
  ASSERT_TRUE(Finish(promised));
  EXPECT_FALSE(promised->ok());
  EXPECT_EQ(promised->error(), coverUrl() + ": hash mismatch: expected " + HashBytes(v2_).ToHex() + ", got " +
                                   HashBytes(v1_).ToHex());
  EXPECT_TRUE(promised->path().empty());

  server_->SetFault("/stage/stage_cover", Fault::CorruptBytes());
  auto corrupt = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  ASSERT_TRUE(Finish(corrupt));
  EXPECT_NE(corrupt->error().find("hash mismatch"), std::string::npos) << corrupt->error();

  EXPECT_TRUE(cache_->ListVersions("stage_cover").empty());
  EXPECT_FALSE(cache_->IsCached("stage_cover", HashBytes(v1_)));
  EXPECT_FALSE(cache_->IsCached("stage_cover", HashBytes(v2_)));
  EXPECT_TRUE(StrayFiles("stage_cover").empty());
}

TEST_F(BundleFetchTest, InterruptedDownloadsCacheNothing) {
  Fault faults[] = {Fault::TruncateBody(50000), Fault::CloseConnection(), Fault::StallBody(20000),
                    Fault::StallSilent(), Fault::WithStatus(503)};
  std::vector<std::shared_ptr<BundleRequest>> requests;
  for (std::size_t i = 0; i < std::size(faults); ++i) {
    std::string path = "/stage/faulty" + std::to_string(i);
    WriteBytes(root_ / path.substr(1), v1_);
    server_->SetFault(path, faults[i]);
    // The error status on its own, once the stalls are over: on a loaded
    // machine its small answer could otherwise wait past the stall time.
    if (faults[i].kind == Fault::Kind::Status) continue;
    requests.push_back(fetch_->Fetch("stage_cover", HashBytes(v1_), Url(path)));
  }
  for (std::size_t i = 0; i < requests.size(); ++i) {
    auto& r = requests[i];
    ASSERT_TRUE(Finish(r)) << i;
    EXPECT_FALSE(r->ok()) << i;
    EXPECT_EQ(r->error().rfind(r->url() + ": ", 0), 0u) << r->error();
  }
  auto refused = fetch_->Fetch("stage_cover", HashBytes(v1_), Url("/stage/faulty4"));
  ASSERT_TRUE(Finish(refused));
  EXPECT_EQ(refused->error(), refused->url() + ": HTTP/1.1 503 Service Unavailable");
  EXPECT_TRUE(cache_->ListVersions("stage_cover").empty());
  EXPECT_TRUE(StrayFiles("stage_cover").empty());

  // Once the server behaves, the same version loads.
  auto good = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  ASSERT_TRUE(Finish(good));
  EXPECT_TRUE(good->ok()) << good->error();
}

TEST_F(BundleFetchTest, TheZeroHashLoadsButIsNeverCached) {
  auto r = fetch_->Fetch("stage_cover", Hash128{}, coverUrl());
  ASSERT_TRUE(Finish(r));
  ASSERT_TRUE(r->ok()) << r->error();
  EXPECT_FALSE(r->cached());
  EXPECT_EQ(ReadBytes(r->path()), v1_);
  EXPECT_TRUE(cache_->ListVersions("stage_cover").empty());

  // The next load asks the server again.
  auto again = fetch_->Fetch("stage_cover", Hash128{}, coverUrl());
  ASSERT_TRUE(Finish(again) && again->ok());
  EXPECT_EQ(server_->RequestCount("/stage/stage_cover"), 2u);

  auto file = r->path();
  r.reset();
  EXPECT_FALSE(fs::exists(file)) << "the one-off file goes with its request";
}

TEST_F(BundleFetchTest, ProgressRisesWhileDownloadingAndCancelLeavesNothing) {
  server_->SetFault("/stage/stage_cover", Fault::StallBody(v1_.size() / 4, 3000ms));
  auto r = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  ASSERT_TRUE(DrainUntil([&] { return r->progress() > 0.2f || r->done(); }));
  EXPECT_FALSE(r->done());
  EXPECT_NEAR(r->progress(), 0.25f, 0.05f);
  r->Cancel();
  ASSERT_TRUE(Finish(r));
  EXPECT_EQ(r->error(), coverUrl() + ": cancelled");
  ASSERT_TRUE(DrainUntil([&] { return StrayFiles("stage_cover").empty(); }));
  EXPECT_TRUE(cache_->ListVersions("stage_cover").empty());
}

TEST_F(BundleFetchTest, OnDoneRunsForCacheHitsAndDownloads) {
  int calls = 0;
  auto r = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  r->OnDone([&] { ++calls; });
  ASSERT_TRUE(Finish(r));
  auto hit = fetch_->Fetch("stage_cover", HashBytes(v1_), coverUrl());
  hit->OnDone([&] { ++calls; });
  ASSERT_TRUE(Finish(hit));
  EXPECT_EQ(calls, 2);
}

TEST_F(BundleFetchTest, ANonHttpAddressFailsWithoutARequest) {
  auto r = fetch_->Fetch("stage_cover", HashBytes(v1_), "file:///etc/passwd");
  ASSERT_TRUE(Finish(r));
  EXPECT_FALSE(r->ok());
  EXPECT_EQ(r->error().rfind("file:///etc/passwd: ", 0), 0u) << r->error();
  EXPECT_EQ(server_->TotalRequests(), 0u);
  EXPECT_TRUE(StrayFiles("stage_cover").empty());
}

}  // namespace
}  // namespace plumora
