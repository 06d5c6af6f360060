#include "content/DataStorage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "records/GameSetting.h"
#include "content/GameControl.h"
#include "engine/io/Hash.h"
#include "engine/io/Png.h"
#include "tools/pack/ZipWriter.h"
#include "tests/testkit/ContentWorld.h"
#include "tests/testkit/PoolGate.h"
#include "widgets/Warning.h"

namespace plumora {
namespace {

using testkit::ContentWorld;

// A content store on a surviving object, a dialog it can open, and a record of
// every callback.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Object* root = net.world().CreateObject("Services");
    store = root->AddComponent<DataStorage>();
    store->address = net.address();
    game = root->AddComponent<GameControl>();
    warning = MakeWarning(net.world());
  }

  // A dialog with its four button sets, as the scenes build it.
  static Warning* MakeWarning(World& world) {
    World::BuildScope scope(world);
    Object* o = world.CreateObject("Dialog");
    auto* w = o->AddComponent<Warning>();
    Object* panel = world.CreateObject("Panel", o);
    w->warningPanel = panel;
    w->ynPanel = world.CreateObject("YesNo", panel);
    w->retryPanel = world.CreateObject("Retry", panel);
    w->warnPanel = world.CreateObject("Ok", panel);
    w->continuePanel = world.CreateObject("Continue", panel);
    Object* label = world.CreateObject("Message", panel);
    w->description = label->AddComponent<Text>();
    for (Object* p : {panel, w->ynPanel.get(), w->retryPanel.get(), w->warnPanel.get(), w->continuePanel.get()})
      p->SetActive(false);
    return w;
  }

  // Runs a manifest request to its end. \returns what the completion received
  // (nullopt: the failure action ran).
  std::optional<bool> Manifest(const std::string& name, const std::string& path) {
    std::optional<bool> answer;
    bool failed = false;
    store->CallManifest(name, path, [&](bool cached) { answer = cached; }, [&] { failed = true; });
    EXPECT_TRUE(net.RunUntil([&] { return answer.has_value() || failed; }));
    return answer;
  }

  // Runs a download to its end. \returns the bundle, or null when the failure ran.
  std::shared_ptr<Bundle> Download(const std::string& name) {
    std::shared_ptr<Bundle> got;
    bool failed = false;
    store->CallDownload(name, [&](std::shared_ptr<Bundle> b) { got = std::move(b); }, [&] { failed = true; });
    EXPECT_TRUE(net.RunUntil([&] { return got || failed; }));
    return got;
  }

  std::size_t Requests(const std::string& relative) { return net.server().RequestCount(ContentWorld::UrlPath(relative)); }

  // Replaces a bundle on the server by other bytes, with a matching manifest.
  void Republish(const std::string& relative, const std::string& bytes) {
    std::ofstream(net.served() / relative, std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(net.served() / (relative + ".manifest"), std::ios::trunc)
        << "PlumoraBundle: 1\nCRC: " << Crc32(bytes) << "\nName: x\nSize: " << bytes.size() << "\nContents: -\nHash: "
        << HashBytes(bytes).ToHex() << "\n";
  }

  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ContentWorld net;
  DataStorage* store = nullptr;
  GameControl* game = nullptr;
  Warning* warning = nullptr;
};

TEST_F(StoreTest, FirstLoadDownloadsThenTheCacheServesIt) {
  EXPECT_EQ(Manifest("gamesetting", "gamesetting"), false);
  EXPECT_TRUE(net.log().Contains("request download"));
  const AssetConfig* config = store->Find("gamesetting");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->path, net.address() + "/gamesetting");
  EXPECT_NE(config->crc, 0u);
  EXPECT_FALSE(config->hash.IsZero());
  EXPECT_TRUE(net.log().ContainsPart("Bundle gamesetting Hash: " + config->hash.ToHex()));

  auto bundle = Download("gamesetting");
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(config->isLoaded);
  EXPECT_FLOAT_EQ(config->progress, 1);
  EXPECT_TRUE(config->HasBundle());
  auto catalogue = bundle->LoadRecord<GameSetting>("GameSetting");
  ASSERT_TRUE(catalogue) << catalogue.error();
  EXPECT_EQ(catalogue.value()->gameStages.size(), 2u);
  EXPECT_TRUE(net.cache().IsCached("gamesetting", config->hash));
  EXPECT_EQ(Requests("gamesetting"), 1u);

  // Unloaded without destroy: the records stay readable; the entry keeps its hash.
  store->UnloadAssetBundle("gamesetting", false);
  EXPECT_FALSE(config->isLoaded);
  EXPECT_FALSE(config->HasBundle());
  EXPECT_TRUE(catalogue.value());

  // The same version again: answered from the cache, and loaded without a request.
  net.log().Clear();
  EXPECT_EQ(Manifest("gamesetting", "gamesetting"), true);
  EXPECT_TRUE(net.log().Contains("cache!"));
  ASSERT_TRUE(Download("gamesetting"));
  EXPECT_EQ(Requests("gamesetting"), 1u) << "the bundle itself was not requested again";
  EXPECT_TRUE(net.log().Contains("cacheListing :1"));
  EXPECT_FALSE(net.log().Contains("clear"));

  // Unloading with destroy makes the records taken from it unusable.
  auto taken = store->Find("gamesetting")->bundle->LoadRecord<GameSetting>("GameSetting");
  ASSERT_TRUE(taken) << taken.error();
  store->UnloadAssetBundle("gamesetting", true);
  auto again = store->Find("gamesetting");
  EXPECT_FALSE(again->HasBundle());
  EXPECT_FALSE(taken.value());
  EXPECT_TRUE(catalogue.value()) << "a record of the earlier, kept load";
}

// Fetched ahead, each bundle costs one request and answers as a download would
// when the sequence reaches it; a failed one is reported only then, and asking
// again fetches it afresh.
TEST_F(StoreTest, BundlesFetchedAheadAreTakenWhenTheSequenceReachesThem) {
  net.server().SetFault(ContentWorld::UrlPath("seaside/seaside_cover"), Fault::WithStatus(500));
  store->FetchAhead({{"forest_cover", "forest/forest_cover"}, {"seaside_cover", "seaside/seaside_cover"}}, {});
  ASSERT_TRUE(net.RunUntil(
      [&] { return Requests("forest/forest_cover") == 1 && Requests("seaside/seaside_cover") == 1; }));
  EXPECT_FALSE(net.log().ContainsPart("Failed to download bundle seaside_cover")) << "not before it is reached";

  EXPECT_EQ(Manifest("forest_cover", "forest/forest_cover"), false) << "a download, as without the fetch ahead";
  ASSERT_TRUE(Download("forest_cover"));
  EXPECT_EQ(Requests("forest/forest_cover.manifest"), 1u);
  EXPECT_EQ(Requests("forest/forest_cover"), 1u);

  EXPECT_EQ(Manifest("seaside_cover", "seaside/seaside_cover"), false);
  EXPECT_FALSE(Download("seaside_cover"));
  EXPECT_EQ(Requests("seaside/seaside_cover"), 1u);
  net.server().ClearFaults();
  EXPECT_TRUE(Download("seaside_cover"));
  EXPECT_EQ(Requests("seaside/seaside_cover"), 2u);
  EXPECT_EQ(Requests("seaside/seaside_cover.manifest"), 1u);
}

// A bundle listed twice (two categories sharing it) reads the manifest fetched
// ahead both times it is reached, and only a third ask requests it again.
TEST_F(StoreTest, ABundleListedTwiceReadsTheManifestFetchedAheadBothTimes) {
  store->FetchAhead({{"forest_cover", "forest/forest_cover"},
                     {"seaside_cover", "seaside/seaside_cover"},
                     {"forest_cover", "forest/forest_cover"}},
                    {});
  ASSERT_TRUE(net.RunUntil([&] { return Requests("forest/forest_cover") == 1; }));
  EXPECT_EQ(Manifest("forest_cover", "forest/forest_cover"), false);
  ASSERT_TRUE(Download("forest_cover"));
  EXPECT_EQ(Manifest("forest_cover", "forest/forest_cover"), true) << "the same manifest, now cached";
  EXPECT_EQ(Requests("forest/forest_cover.manifest"), 1u);
  EXPECT_EQ(Manifest("forest_cover", "forest/forest_cover"), true);
  EXPECT_EQ(Requests("forest/forest_cover.manifest"), 2u) << "asked a third time: read afresh";
  EXPECT_EQ(Requests("forest/forest_cover"), 1u);
}

// The program asks for the catalogue's manifest while its window opens, before
// the store exists: the start-up reads that answer, in the frame it asks for
// it, without a second request; one that failed is reported when reached, and
// the retry asks afresh.
TEST_F(StoreTest, AManifestAskedForBeforeTheStoreIsReadInTheFrameTheSequenceAsks) {
  const std::string url = DataStorage::AddressIn(net.address(), "gamesetting") + ".manifest";
  EXPECT_EQ(url, store->AddressOf("gamesetting") + ".manifest");
  struct Case {
    const char* what;
    bool fails;
  };
  for (const Case& c : {Case{"answered", false}, Case{"failed", true}}) {
    SCOPED_TRACE(c.what);
    const std::size_t before = Requests("gamesetting.manifest");
    if (c.fails) net.server().SetFault(ContentWorld::UrlPath("gamesetting.manifest"), Fault::WithStatus(503));
    auto early = IoServices::Http().GetText(url);
    ASSERT_TRUE(net.RunUntil([&] { return early->done(); }));
    store->KeepAheadManifest(url, early);
    early.reset();

    std::optional<bool> answer;
    bool failed = false;
    store->CallManifest("gamesetting", "gamesetting", [&](bool cached) { answer = cached; }, [&] { failed = true; });
    net.headless().Step();
    EXPECT_EQ(answer.has_value() || failed, true) << "answered in the frame it was asked in";
    EXPECT_EQ(failed, c.fails);
    EXPECT_EQ(Requests("gamesetting.manifest"), before + 1) << "the early request only";
    net.server().ClearFaults();
  }
  // After the reported failure, asking again requests it afresh.
  EXPECT_EQ(Manifest("gamesetting", "gamesetting"), false);
  EXPECT_EQ(Requests("gamesetting.manifest"), 3u);
}

// Once a failure has been reported (the player sees a retry), the fetches
// ahead that failed with it are asked again rather than reported one by one:
// the retry of one bundle recovers the rest, and a fetch ahead that fails
// before any report is still reported when reached.
TEST_F(StoreTest, AfterAReportedFailureTheFailedFetchesAheadAreAskedAgain) {
  const std::vector<std::pair<std::string, std::string>> covers = {{"forest_cover", "forest/forest_cover"},
                                                                   {"seaside_cover", "seaside/seaside_cover"}};
  for (const char* path : {"forest/forest_cover.manifest", "seaside/seaside_cover.manifest"})
    net.server().SetFault(ContentWorld::UrlPath(path), Fault::WithStatus(503));
  store->FetchAhead(covers, {});
  ASSERT_TRUE(net.RunUntil([&] {
    return Requests("forest/forest_cover.manifest") == 1 && Requests("seaside/seaside_cover.manifest") == 1;
  }));
  net.RunFor(0.1);  // both failures arrive
  EXPECT_EQ(Manifest("forest_cover", "forest/forest_cover"), std::nullopt) << "reported when reached";

  // The server is back: the retry of the first asks again for the second too.
  net.server().ClearFaults();
  store->FetchAhead(covers, {});
  EXPECT_EQ(Manifest("forest_cover", "forest/forest_cover"), false);
  ASSERT_TRUE(Download("forest_cover"));
  EXPECT_EQ(Manifest("seaside_cover", "seaside/seaside_cover"), false) << "not the failure fetched ahead";
  ASSERT_TRUE(Download("seaside_cover"));
  EXPECT_EQ(Requests("seaside/seaside_cover.manifest"), 2u);
  EXPECT_EQ(Requests("seaside/seaside_cover"), 1u) << "the bundle fetched ahead with its new manifest";
}

// A sequence that ends early lets go of its fetches ahead: a transfer still on
// its way ends, and asking for that bundle later fetches it afresh.
TEST_F(StoreTest, DroppedFetchesAheadEndAndAreFetchedAfreshWhenAsked) {
  Manifest("forest_cover", "forest/forest_cover");
  net.server().SetFault(ContentWorld::UrlPath("forest/forest_cover"), Fault::StallSilent());
  store->FetchAhead({{"forest_cover", "forest/forest_cover"}}, {.manifests = false});
  ASSERT_TRUE(net.RunUntil([&] { return Requests("forest/forest_cover") == 1; }));
  store->DropAhead();
  net.server().ClearFaults();
  EXPECT_TRUE(Download("forest_cover"));
  EXPECT_EQ(Requests("forest/forest_cover"), 2u) << "a request of its own, not the dropped one";
}

TEST_F(StoreTest, RegistrationKeepsTheFirstPath) {
  Manifest("forest_cover", "forest/forest_cover");
  Manifest("forest_cover", "elsewhere/forest_cover");
  EXPECT_EQ(store->Find("forest_cover")->path, net.address() + "/forest/forest_cover");
}

TEST_F(StoreTest, ANewVersionReplacesTheOldOneInTheCache) {
  ASSERT_EQ(Manifest("forest_cover", "forest/forest_cover"), false);
  ASSERT_TRUE(Download("forest_cover"));
  Hash128 first = store->Find("forest_cover")->hash;

  Republish("forest/forest_cover", ReadFile(net.served() / "seaside/seaside_cover"));
  net.log().Clear();
  ASSERT_EQ(Manifest("forest_cover", "forest/forest_cover"), false);
  ASSERT_TRUE(Download("forest_cover"));
  Hash128 second = store->Find("forest_cover")->hash;
  EXPECT_FALSE(first == second);
  auto lines = net.log().Texts();
  auto listing = std::find(lines.begin(), lines.end(), "cacheListing :2");
  ASSERT_NE(listing, lines.end());
  EXPECT_EQ(*(listing + 1), "clear");
  EXPECT_EQ(net.cache().ListVersions("forest_cover"), (std::vector<Hash128>{second}));
}

TEST_F(StoreTest, CheckCacheRegistersAndTakesTheNewestVersion) {
  EXPECT_FALSE(store->CallCheckCache("seaside_cover", "seaside/seaside_cover"));
  ASSERT_NE(store->Find("seaside_cover"), nullptr) << "registered even when nothing is cached";
  EXPECT_TRUE(store->Find("seaside_cover")->hash.IsZero());

  ASSERT_EQ(Manifest("seaside_cover", "seaside/seaside_cover"), false);
  auto loaded = Download("seaside_cover");
  ASSERT_TRUE(loaded);
  Hash128 hash = store->Find("seaside_cover")->hash;
  auto title = loaded->LoadSprite("Title");
  ASSERT_TRUE(title && title.value());
  store->ClearAsset("seaside_cover");
  EXPECT_EQ(store->Find("seaside_cover"), nullptr);
  EXPECT_FALSE(title.value()) << "forgetting destroys what was taken from the bundle";
  EXPECT_TRUE(net.cache().IsCached("seaside_cover", hash)) << "forgetting leaves the cache alone";

  EXPECT_TRUE(store->CallCheckCache("seaside_cover", "seaside/seaside_cover"));
  EXPECT_EQ(store->Find("seaside_cover")->hash, hash);
  ASSERT_TRUE(Download("seaside_cover"));
  EXPECT_EQ(Requests("seaside/seaside_cover"), 1u);
}

TEST_F(StoreTest, ReloadRunsAtOnceWhenLoadedAndLoadsOtherwise) {
  Manifest("bgasset", "bgasset");
  ASSERT_TRUE(Download("bgasset"));
  bool ran = false;
  store->ReloadAssetBundle("bgasset", [&](std::shared_ptr<Bundle> b) { ran = b != nullptr; });
  EXPECT_TRUE(ran) << "a loaded bundle answers before the call returns";

  store->UnloadAssetBundle("bgasset", true);
  std::shared_ptr<Bundle> reloaded;
  store->ReloadAssetBundle("bgasset", [&](std::shared_ptr<Bundle> b) { reloaded = b; });
  ASSERT_TRUE(net.RunUntil([&] { return reloaded != nullptr; }));
  EXPECT_TRUE(reloaded->IsLoaded());
  EXPECT_EQ(Requests("bgasset"), 1u);
}

// A reload whose caller shows every picture has them decoding on the workers
// by the time it is answered (the workers held until then); a plain one
// decodes when its records are read.
TEST_F(StoreTest, AReloadForEveryPictureHasThemDecodingWhenItIsAnswered) {
  Manifest("seaside_cover", "seaside/seaside_cover");
  ASSERT_TRUE(Download("seaside_cover"));
  store->UnloadAssetBundle("seaside_cover", true);
  for (bool decode : {false, true}) {
    SCOPED_TRACE(decode ? "for every picture" : "plain");
    std::shared_ptr<Bundle> got;
    bool decoding = false;
    {
      testkit::PoolGate gate;
      store->ReloadAssetBundle(
          "seaside_cover",
          [&](std::shared_ptr<Bundle> b) {
            decoding = !b->DecodedAhead();
            got = std::move(b);
          },
          decode);
      ASSERT_TRUE(net.RunUntil([&] { return got != nullptr; }));
    }
    EXPECT_EQ(decoding, decode);
    auto cover = got->LoadSprite("Cover");
    EXPECT_TRUE(cover && cover.value());
    store->UnloadAssetBundle("seaside_cover", true);
  }
  EXPECT_EQ(Requests("seaside/seaside_cover"), 1u) << "both from the cache";
}

TEST_F(StoreTest, UnregisteredOrUnloadedNamesDoNothing) {
  bool ran = false;
  store->CallDownload("nothing", [&](auto) { ran = true; }, [&] { ran = true; });
  store->ReloadAssetBundle("nothing", [&](auto) { ran = true; });
  store->UnloadAssetBundle("nothing", true);
  store->ClearAsset("nothing");
  store->CallCheckCache("propasset", "propasset");
  store->UnloadAssetBundle("propasset", true);  // registered, never loaded
  net.RunFor(0.2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(net.server().TotalRequests(), 0u);
  EXPECT_EQ(store->m_configs.size(), 1u);
}

TEST_F(StoreTest, ManifestFailuresRunTheFailureActionAndLeaveTheEntry) {
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {{"status 500", Fault::WithStatus(500)},
                        {"closed connection", Fault::CloseConnection()},
                        {"stall", Fault::StallSilent(std::chrono::milliseconds(0))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net.log().Clear();
    net.server().SetFault(ContentWorld::UrlPath("propasset.manifest"), c.fault);
    EXPECT_EQ(Manifest("propasset", "propasset"), std::nullopt);
    EXPECT_TRUE(net.log().ContainsPart("Failed to download manifest file for propasset from URL '" + net.address() +
                                       "/propasset.manifest' :\n\t"));
    EXPECT_TRUE(store->Find("propasset")->hash.IsZero());
    EXPECT_EQ(store->Find("propasset")->crc, 0u);
  }
  net.server().ClearFaults();
  EXPECT_EQ(Manifest("propasset", "propasset"), false);
}

TEST_F(StoreTest, BundleFailuresCacheNothingAndARetrySucceeds) {
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {{"not found", Fault::WithStatus(404)},
                        {"truncated body", Fault::TruncateBody()},
                        {"wrong bytes", Fault::CorruptBytes()},
                        {"refused", Fault::CloseConnection()},
                        {"stall", Fault::StallSilent(std::chrono::milliseconds(0))}};
  ASSERT_EQ(Manifest("effectasset", "effectasset"), false);
  Hash128 hash = store->Find("effectasset")->hash;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net.log().Clear();
    net.server().SetFault(ContentWorld::UrlPath("effectasset"), c.fault);
    EXPECT_EQ(Download("effectasset"), nullptr);
    auto errors = net.log().Texts(LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    // The address as requested, with the hash: the key a cache on the way holds it under.
    EXPECT_EQ(errors.back().rfind("Failed to download bundle effectasset from URL" + net.address() +
                                      "/effectasset?h=" + hash.ToHex() + " :\n\t",
                                  0),
              0u)
        << errors.back();
    EXPECT_FALSE(store->Find("effectasset")->isLoaded);
    EXPECT_TRUE(net.cache().ListVersions("effectasset").empty());
  }
  net.server().ClearFaults();
  ASSERT_TRUE(Download("effectasset"));
  EXPECT_EQ(net.cache().ListVersions("effectasset"), (std::vector<Hash128>{hash}));
}

// A version whose bytes match their hash but do not open as a bundle (a bad
// release) is not kept in the cache: every retry asks the server again, so a
// mended release is picked up.
TEST_F(StoreTest, AVersionThatCannotBeOpenedIsNotKeptInTheCache) {
  const std::string good = ReadFile(net.served() / "propasset");
  Republish("propasset", "not a zip archive");
  ASSERT_EQ(Manifest("propasset", "propasset"), false);
  Hash128 bad = store->Find("propasset")->hash;
  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(Download("propasset"), nullptr);
    EXPECT_EQ(Requests("propasset"), attempt) << "asked the server, not the cache";
    EXPECT_FALSE(net.cache().IsCached("propasset", bad));
    EXPECT_TRUE(net.log().ContainsPart("Failed to download bundle propasset"));
  }
  Republish("propasset", good);
  ASSERT_EQ(Manifest("propasset", "propasset"), false);
  auto mended = Download("propasset");
  ASSERT_TRUE(mended);
  EXPECT_TRUE(mended->IsLoaded());
}

TEST_F(StoreTest, ManifestWithoutHashDropsCachedVersionsWhenItHasACrc) {
  Manifest("bgasset", "bgasset");
  ASSERT_TRUE(Download("bgasset"));
  Hash128 hash = store->Find("bgasset")->hash;
  ASSERT_TRUE(net.cache().IsCached("bgasset", hash));

  // New bytes on the server, and a manifest without a hash line for them.
  std::ofstream(net.served() / "bgasset", std::ios::binary | std::ios::trunc) << ReadFile(net.served() / "propasset");
  std::ofstream(net.served() / "bgasset.manifest", std::ios::trunc) << "PlumoraBundle: 1\nCRC: 77\n";
  EXPECT_EQ(Manifest("bgasset", "bgasset"), false) << "the cached versions went";
  EXPECT_TRUE(store->Find("bgasset")->hash.IsZero()) << "the old hash would fail every download from now on";
  EXPECT_TRUE(net.log().Contains("Bundle bgasset has no hash line; it is loaded unverified and not cached"));
  EXPECT_EQ(store->Find("bgasset")->crc, 77u);
  EXPECT_TRUE(net.cache().ListVersions("bgasset").empty());
  ASSERT_TRUE(Download("bgasset")) << "loaded unverified";
  EXPECT_TRUE(net.cache().ListVersions("bgasset").empty()) << "and never cached";
}

// A success status over something that is not a manifest is a failed
// manifest request with a line naming what came back, never "no hash".
TEST_F(StoreTest, AnAnswerWithoutTheManifestsFormIsAFailedRequest) {
  struct Case {
    const char* what;
    Fault fault;
    std::string described;
  };
  const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  const Case cases[] = {
      {"a portal's page", Fault::ReplaceBody("<html><body>Please log in</body></html>"),
       "39 bytes starting \"<html><body>Please log in</body></html>\""},
      {"a compressed body", Fault::ReplaceBody(gzip, "application/gzip"),
       "10 bytes starting \"\\x1f\\x8b\\x08\\x00\\x00\\x00\\x00\\x00\\x00\\x03\""},
      {"a body cut after its first line", Fault::ReplaceBody("PlumoraBundle: 1\n", "text/plain"),
       "17 bytes starting \"PlumoraBundle: 1\\x0a\""},
      {"an empty body", Fault::ReplaceBody("", "text/plain"), "0 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net.log().Clear();
    net.server().SetFault(ContentWorld::UrlPath("propasset.manifest"), c.fault);
    EXPECT_EQ(Manifest("propasset", "propasset"), std::nullopt) << "the failure action runs";
    EXPECT_TRUE(net.log().Contains("Failed to download manifest file for propasset from URL '" + net.address() +
                                   "/propasset.manifest' :\n\tthe answer is not a manifest: " + c.described));
    EXPECT_TRUE(store->Find("propasset")->hash.IsZero());
  }
  net.server().ClearFaults();
  EXPECT_EQ(Manifest("propasset", "propasset"), false);
  EXPECT_FALSE(store->Find("propasset")->hash.IsZero());
}

// After a download that did not match its hash, the next try reads the
// manifest again, so a server whose manifest was corrected is recovered from.
TEST_F(StoreTest, ARetryAfterAHashMismatchReadsTheManifestAgain) {
  ASSERT_EQ(Manifest("bgasset", "bgasset"), false);
  const std::string fresh = ReadFile(net.served() / "propasset");
  std::ofstream(net.served() / "bgasset", std::ios::binary | std::ios::trunc) << fresh;  // the manifest is now wrong
  EXPECT_EQ(Download("bgasset"), nullptr);
  EXPECT_TRUE(net.log().ContainsPart("hash mismatch"));
  Republish("bgasset", fresh);  // the server is put right
  ASSERT_TRUE(Download("bgasset"));
  EXPECT_EQ(Requests("bgasset.manifest"), 2u);
  EXPECT_EQ(store->Find("bgasset")->hash, HashBytes(fresh));
  EXPECT_EQ(net.cache().ListVersions("bgasset"), (std::vector<Hash128>{HashBytes(fresh)}));
}

// A body past the size the manifest gives (or announcing more) stops at once.
TEST_F(StoreTest, ATransferStopsAsSoonAsItPassesTheManifestsSize) {
  ASSERT_EQ(Manifest("effectasset", "effectasset"), false);
  const std::uint64_t size = store->Find("effectasset")->size;
  ASSERT_GT(size, 0u) << "the packer's manifest gives the size";
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {{"announced", Fault::OversizeBody(std::uint64_t{2} << 30, true)},
                        {"unannounced", Fault::OversizeBody(size + (8 << 20), false)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net.log().Clear();
    net.server().SetFault(ContentWorld::UrlPath("effectasset"), c.fault);
    EXPECT_EQ(Download("effectasset"), nullptr);
    EXPECT_TRUE(net.log().ContainsPart("answer larger than " + std::to_string(size) + " bytes"));
    EXPECT_TRUE(net.cache().ListVersions("effectasset").empty());
    // Nothing in the name's folder, nor a download's file in the bundles folder.
    std::error_code none;
    for (const auto& e : std::filesystem::directory_iterator(net.cache().folder() / "effectasset", none))
      ADD_FAILURE() << "left behind: " << e.path();
    for (const auto& e : std::filesystem::directory_iterator(net.cache().folder()))
      if (!e.is_directory()) ADD_FAILURE() << "left behind: " << e.path();
  }
}

// Pictures are bounded by their use: a cover or the catalogue at most 2048 on
// a side, other bundles at most 4096.
TEST_F(StoreTest, PictureSizesAreBoundedByTheBundlesUse) {
  Image wide;
  wide.width = 3000;
  wide.height = 2;
  wide.pixels.assign(std::size_t{3000} * 2 * 4, 200);
  pack::ZipWriter zip;
  zip.Add("pictures/p.png", EncodePng(wide), pack::ZipWriter::Method::Store);
  zip.Add("index.json",
          std::string(R"({"records":[{"name":"Cover","type":"Sprite","entry":"pictures/p.png"}],)"
                      R"("pictures":[{"entry":"pictures/p.png","pixelsPerUnit":100,"pivot":[0.5,0.5]}]})"),
          pack::ZipWriter::Method::Deflate);
  auto bytes = zip.Finish();
  for (const char* name : {"forest_cover", "gamesetting", "forest_dress", "bgasset"}) {
    SCOPED_TRACE(name);
    auto bundle = Bundle::OpenMemory(bytes, name, DataStorage::LimitsFor(name));
    ASSERT_TRUE(bundle) << bundle.error();
    auto sprite = bundle.value()->LoadSprite("Cover");
    bool small = std::string(name) == "forest_cover" || std::string(name) == "gamesetting";
    EXPECT_EQ(sprite.ok(), !small) << (sprite ? "" : sprite.error());
    if (small) EXPECT_NE(sprite.error().find("is 3000x2, over the limit of 2048x2048"), std::string::npos) << sprite.error();
  }
}

TEST_F(StoreTest, LoadsOfAVersionAlreadyOnItsWayShareItsTransfer) {
  Manifest("gamesetting", "gamesetting");
  int loaded = 0;
  std::vector<std::shared_ptr<Bundle>> bundles;
  for (int i = 0; i < 3; ++i)
    store->CallDownload("gamesetting", [&](auto b) { loaded += b ? 1 : 0; bundles.push_back(b); }, nullptr);
  ASSERT_TRUE(net.RunUntil([&] { return loaded == 3; }));
  EXPECT_EQ(Requests("gamesetting"), 1u);
  EXPECT_TRUE(store->Find("gamesetting")->HasBundle());
  // One transfer, but a bundle of its own for each load: unloading one leaves the others.
  bundles[0]->Unload(true);
  EXPECT_TRUE(bundles[1]->IsLoaded());
  EXPECT_TRUE(bundles[2]->IsLoaded());

  // A fetch ahead of a version another load has on its way joins that transfer,
  // and so does the sequence when it reaches the bundle.
  Manifest("forest_cover", "forest/forest_cover");
  int covers = 0;
  store->CallDownload("forest_cover", [&](auto b) { covers += b ? 1 : 0; }, nullptr);
  store->FetchAhead({{"forest_cover", "forest/forest_cover"}}, {.manifests = false});
  store->CallDownload("forest_cover", [&](auto b) { covers += b ? 1 : 0; }, nullptr);
  ASSERT_TRUE(net.RunUntil([&] { return covers == 2; }));
  EXPECT_EQ(Requests("forest/forest_cover"), 1u);


  // A load stopped on its way leaves nothing for a later load to wait on.
  store->UnloadAssetBundle("gamesetting", false);
  net.cache().RemoveAll("gamesetting");
  net.server().SetFault(ContentWorld::UrlPath("gamesetting"), Fault::StallSilent(std::chrono::milliseconds(0)));
  store->CallDownload("gamesetting", [&](auto b) { loaded += b ? 1 : 0; }, nullptr);
  net.RunFor(0.1);
  store->StopAllRoutines();
  net.server().ClearFaults();
  store->CallDownload("gamesetting", [&](auto b) { loaded += b ? 1 : 0; }, nullptr);
  ASSERT_TRUE(net.RunUntil([&] { return loaded == 4; }));
  EXPECT_EQ(Requests("gamesetting"), 3u);
}

TEST_F(StoreTest, StoppingTheStoreLeavesTheEntryUnloaded) {
  Manifest("gamesetting", "gamesetting");
  net.server().SetFault(ContentWorld::UrlPath("gamesetting"), Fault::StallSilent(std::chrono::milliseconds(0)));
  bool ran = false;
  store->CallDownload("gamesetting", [&](auto) { ran = true; }, [&] { ran = true; });
  net.RunFor(0.1);
  store->StopAllRoutines();
  net.server().ClearFaults();
  net.RunFor(0.3);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(store->Find("gamesetting")->isLoaded);
  EXPECT_TRUE(net.cache().ListVersions("gamesetting").empty());
}

TEST_F(StoreTest, VersionCheckReadsTheStageVersionFile) {
  game->currentStage = "Forest";  // the file lives under the lower-cased name
  std::optional<int> version;
  store->CallCheckCurrentVersion([&](int v) { version = v; });
  ASSERT_TRUE(net.RunUntil([&] { return version.has_value(); }));
  EXPECT_EQ(*version, 3);
  EXPECT_TRUE(net.log().Contains("version : 3"));
}

TEST_F(StoreTest, VersionCheckFailuresOpenARetryDialog) {
  game->currentStage = "forest";
  struct Case {
    const char* what;
    std::string fileText;  // empty: the request fails with 404
    std::string dialog;
  };
  const Case cases[] = {
      {"request fails", "", "cannot check for update : HTTP/1.1 404 Not Found"},
      {"no marker", "nothing here\n", "cannot check for update"},
      {"not a number", "version:seven\n", "cannot check for update"},
  };
  const auto file = net.served() / "forest" / "version";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fileText.empty()) {
      net.server().SetFault(ContentWorld::UrlPath("forest/version"), Fault::WithStatus(404));
    } else {
      std::ofstream(file, std::ios::trunc) << c.fileText;
    }
    std::optional<int> version;
    store->CallCheckCurrentVersion([&](int v) { version = v; });
    ASSERT_TRUE(net.RunUntil([&] { return warning->retryPanel->activeSelf(); }));
    EXPECT_EQ(warning->description->text, c.dialog);
    EXPECT_FALSE(version.has_value());

    // Mend the server, press retry: the check runs again with the same completion.
    net.server().ClearFaults();
    std::ofstream(file, std::ios::trunc) << "version:5\n";
    warning->DoAction();
    ASSERT_TRUE(net.RunUntil([&] { return version.has_value(); }));
    EXPECT_EQ(*version, 5);
  }
}

}  // namespace
}  // namespace plumora
