// The start-up sequence, headless, against the packed fixture content served
// by nginx with the guide's configuration, and through the guide's caching
// proxy holding the previous release.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <set>

#include "content/DataStorage.h"
#include "engine/core/Text.h"
#include "engine/io/Hash.h"
#include "content/StartControl.h"
#include "engine/ui/Selectable.h"
#include "scenes/Scenes.h"
#include "tests/deploy/Release.h"
#include "tests/testkit/Command.h"
#include "tests/testkit/ContentWorld.h"
#include "tests/testkit/Nginx.h"
#include "tools/pack/Packer.h"
#include "widgets/Warning.h"

namespace plumora {
namespace {

using deploy::ExpectCachedAsServed;
using deploy::NextRelease;
using deploy::ServedHashes;
using deploy::Upload;
using deploy::UploadStep;
using testkit::ContentWorld;
using testkit::Nginx;
using testkit::NginxRequest;

// Response headers of one GET, by curl (names lower-cased), and the status line.
struct Answer {
  std::string status;
  std::map<std::string, std::string> headers;
  std::string body;
};

Answer Get(const std::string& url, const std::string& header = "") {
  // Addresses and headers are the test's own literals: nothing outside reaches the shell.
  std::string cmd = "curl -sS -i --raw " + (header.empty() ? "" : "-H '" + header + "' ") + "'" + url + "'";
  Answer a;
  std::string out = testkit::RunCommand(cmd).output;
  auto end = out.find("\r\n\r\n");
  std::istringstream head(out.substr(0, end));
  std::getline(head, a.status);
  if (!a.status.empty() && a.status.back() == '\r') a.status.pop_back();
  for (std::string line; std::getline(head, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = ToLower(line.substr(0, colon));
    a.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  if (end != std::string::npos) a.body = out.substr(end + 4);
  return a;
}

bool IsManifestOrVersion(const std::string& uri) {
  return uri.ends_with(".manifest") || uri.ends_with("/version");
}

class NginxStartTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(origin.Start()) << origin.error(); }

  void Launch(const std::string& base) {
    RegisterScenes(net.world(), SceneConfig{base + "/plumora-4"});
    ASSERT_TRUE(net.world().LoadScene(kStartScene));
  }
  bool InMainMenu() { return net.world().sceneName() == kMainMenuScene && net.world().FindActive("MainMenuCanvas"); }
  bool DialogShows(const char* panel) {
    Warning* w = Warning::Instance;
    return w && w->warningPanel && w->warningPanel->activeSelf() && net.world().FindActive(panel);
  }
  std::string DialogText() { return Warning::Instance ? Warning::Instance->description->text : ""; }
  void Press(const char* button) {
    Object* o = net.world().FindActive(button);
    ASSERT_NE(o, nullptr) << button;
    o->GetComponent<Button>()->Press();
  }
  // Runs the start scene to the menu; a retry dialog on the way fails the test.
  void ReachMenu() {
    ASSERT_TRUE(net.RunUntil([&] { return InMainMenu() || DialogShows("ContinuePanel") || DialogShows("RetryPanel"); }));
    ASSERT_FALSE(DialogShows("RetryPanel")) << DialogText();
    if (DialogShows("ContinuePanel")) Press("Continue");
    ASSERT_TRUE(net.RunUntil([&] { return InMainMenu() || DialogShows("RetryPanel"); }));
    ASSERT_FALSE(DialogShows("RetryPanel")) << DialogText();
  }
  // A device that has never run the game: no keys, an empty cache.
  void NewDevice() {
    net.prefs().DeleteAll();
    net.prefs().Save();
    net.cache().ClearAll();
    net.Restart();
  }
  // The bundles the start-up keeps: the catalogue, the shared backgrounds, every cover.
  std::vector<std::string> StartBundles() {
    std::vector<std::string> names = {"gamesetting", "bgasset", "propasset", "effectasset"};
    for (auto& [name, hash] : ServedHashes(net.served()))
      if (name.ends_with("_cover")) names.push_back(name);
    return names;
  }

  // The next release of the fixture with one stage more ("glade"), packed
  // into a folder of its own, ready to upload.
  std::filesystem::path PackRelease() {
    auto tree = net.CopyFixture("release2");
    NextRelease(tree);
    deploy::AddStage(tree, "forest", "glade");
    pack::PackOptions options;
    options.content = tree;
    options.output = tree.parent_path() / "release2-packed";
    options.resources = testkit::SourceDir() / "tests/fixtures/resources";
    auto report = pack::Pack(options);
    for (auto& p : report.problems) ADD_FAILURE() << "content problem: " << p;
    return options.output;
  }

  ContentWorld net;
  Nginx origin = Nginx::Origin(net.served().parent_path());
};

TEST_F(NginxStartTest, TheGuidesServerSendsEachKindOfFileWithItsTypeAndLifetime) {
  std::string hash = ServedHashes(net.served()).at("gamesetting").ToHex();
  struct Case {
    std::string path;
    std::string status, type, cacheControl;
  };
  const Case cases[] = {
      {"/plumora-4/gamesetting?h=" + hash, "HTTP/1.1 200 OK", "application/octet-stream", "max-age=2592000"},
      // Without a hash, or with one of no copy here: the plain name, for a minute only.
      {"/plumora-4/forest/forest_cover", "HTTP/1.1 200 OK", "application/octet-stream", "max-age=60"},
      {"/plumora-4/gamesetting?h=00000000000000000000000000000000", "HTTP/1.1 200 OK", "application/octet-stream",
       "max-age=60"},
      {"/plumora-4/gamesetting.manifest", "HTTP/1.1 200 OK", "text/plain", "max-age=60"},
      {"/plumora-4/forest/version", "HTTP/1.1 200 OK", "text/plain", "max-age=60"},
      {"/plumora-4/forest/nothing.manifest", "HTTP/1.1 404 Not Found", "", ""},
      {"/plumora-4/forest", "HTTP/1.1 404 Not Found", "", ""},  // a folder is not listed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Asking for compression must not get it: bundles are checked byte for byte.
    Answer a = Get(origin.BaseUrl() + c.path, "Accept-Encoding: gzip, deflate");
    EXPECT_EQ(a.status, c.status);
    if (c.type.empty()) continue;
    EXPECT_EQ(a.headers["content-type"], c.type);
    EXPECT_EQ(a.headers["cache-control"], c.cacheControl);
    EXPECT_EQ(a.headers.count("content-encoding"), 0u);
    EXPECT_TRUE(a.headers.count("content-length"));
  }
  EXPECT_EQ(Get(origin.BaseUrl() + "/plumora-4/forest/version").body, deploy::ReadText(net.served() / "forest/version"));

  // Only 32 hex digits reach a file name: a query naming the manifest, or a
  // path out of the folder, gets the plain bundle.
  for (const std::string& query : std::vector<std::string>{"?h=manifest", "?h=/../../plumora-4/gamesetting.manifest",
                                                           "?h=" + hash + "/../x"}) {
    SCOPED_TRACE(query);
    Answer a = Get(origin.BaseUrl() + "/plumora-4/gamesetting" + query);
    EXPECT_EQ(a.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(HashBytes(a.body).ToHex(), hash);
    EXPECT_EQ(a.headers["cache-control"], "max-age=60");
  }
}

TEST_F(NginxStartTest, AFirstRunAsksForBundlesByHashAndRevalidatesTheTexts) {
  Launch(origin.BaseUrl());
  ReachMenu();
  auto served = ServedHashes(net.served());
  ExpectCachedAsServed(net.cache(), served, StartBundles());

  std::vector<NginxRequest> requests = origin.Requests();
  std::set<std::uint64_t> connections;
  std::size_t bundles = 0;
  for (const auto& r : requests) {
    SCOPED_TRACE(r.uri);
    connections.insert(r.connection);
    EXPECT_EQ(r.status, 200);
    if (IsManifestOrVersion(r.uri)) {
      EXPECT_EQ(r.cacheControl, "no-cache");
      continue;
    }
    // A bundle: its address, then the hash of the manifest just read.
    ++bundles;
    auto q = r.uri.find("?h=");
    ASSERT_NE(q, std::string::npos);
    std::string name = r.uri.substr(r.uri.rfind('/', q) + 1, q - r.uri.rfind('/', q) - 1);
    ASSERT_TRUE(served.count(name));
    EXPECT_EQ(r.uri.substr(q + 3), served.at(name).ToHex());
    EXPECT_EQ(r.cacheControl, "-");
  }
  EXPECT_EQ(bundles, StartBundles().size()) << "each bundle once";
  // Keep-alive: the requests share a few connections.
  EXPECT_LE(connections.size() * 3, requests.size()) << connections.size() << " connections";
}

TEST_F(NginxStartTest, ACacheHoldingTheLastReleaseNeverAnswersForTheNewOne) {
  Nginx cache = Nginx::Cache(origin.port());
  ASSERT_TRUE(cache.Start()) << cache.error();
  Launch(cache.BaseUrl());
  ReachMenu();
  auto before = ServedHashes(net.served());

  // The next release, uploaded to the origin while the cache holds the last one.
  auto tree = net.CopyFixture("release2");
  NextRelease(tree);
  net.Repack(tree);
  auto after = ServedHashes(net.served());
  for (const auto& name : StartBundles()) ASSERT_NE(before.at(name).ToHex(), after.at(name).ToHex()) << name;

  // The cache really holds the old copies: asked as an old client asks, it answers from them.
  Answer oldManifest = Get(cache.BaseUrl() + "/plumora-4/gamesetting.manifest");
  EXPECT_EQ(oldManifest.headers["x-cache-status"], "HIT");
  EXPECT_NE(oldManifest.body.find(before.at("gamesetting").ToHex()), std::string::npos);
  Answer oldBundle = Get(cache.BaseUrl() + "/plumora-4/gamesetting?h=" + before.at("gamesetting").ToHex());
  EXPECT_EQ(oldBundle.headers["x-cache-status"], "HIT");
  EXPECT_EQ(HashBytes(oldBundle.body).ToHex(), before.at("gamesetting").ToHex());

  // The same device starts again: every changed bundle comes in its new version.
  net.Restart();
  Launch(cache.BaseUrl());
  ReachMenu();
  ExpectCachedAsServed(net.cache(), after, StartBundles());

  // A new device after the release: a whole first run through the same cache.
  NewDevice();
  Launch(cache.BaseUrl());
  ReachMenu();
  ExpectCachedAsServed(net.cache(), after, StartBundles());

  // What the cache did: the texts went to the origin, new bundle versions were new keys.
  for (const auto& r : cache.Requests()) {
    SCOPED_TRACE(r.uri);
    if (r.cacheControl == "no-cache") EXPECT_NE(r.cacheStatus, "HIT");
    if (r.uri.find("?h=") != std::string::npos) {
      std::string hash = r.uri.substr(r.uri.find("?h=") + 3);
      bool old = std::any_of(before.begin(), before.end(), [&](auto& b) { return b.second.ToHex() == hash; });
      bool fresh = std::any_of(after.begin(), after.end(), [&](auto& b) { return b.second.ToHex() == hash; });
      EXPECT_TRUE(old || fresh);
    }
  }
}

TEST_F(NginxStartTest, AReleaseUploadedInTheGuidesOrderNeverStopsAStartUp) {
  Nginx cache = Nginx::Cache(origin.port());
  ASSERT_TRUE(cache.Start()) << cache.error();
  Launch(cache.BaseUrl());
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  auto release = PackRelease();

  for (UploadStep step : deploy::kUploadSteps) {
    SCOPED_TRACE("after upload step " + std::to_string(static_cast<int>(step) + 1));
    Upload(release, net.served(), step);
    // The player of the last step starts again, then someone new starts.
    net.Restart();
    Launch(cache.BaseUrl());
    ASSERT_NO_FATAL_FAILURE(ReachMenu());
    NewDevice();
    Launch(cache.BaseUrl());
    ASSERT_NO_FATAL_FAILURE(ReachMenu());
  }
  // The whole release is there, the new stage's cover with it.
  EXPECT_EQ(ServedHashes(net.served()).size(), ServedHashes(release).size());
  ExpectCachedAsServed(net.cache(), ServedHashes(net.served()), StartBundles());
  EXPECT_EQ(net.cache().ListVersions("glade_cover").size(), 1u);
}

// A player asks for a bundle by the hash of the manifest they read, while the
// bundle's new bytes are already uploaded and its manifest is not: the edge
// stores that old key. It must hold the old bytes, so that the key stays good
// through the release and a rollback (without content-addressed copies it
// held the new bytes for 30 days, and a new player could not start).
TEST_F(NginxStartTest, ABundleUploadedBeforeItsManifestCannotPoisonTheCacheThroughARollback) {
  Nginx cache = Nginx::Cache(origin.port());
  ASSERT_TRUE(cache.Start()) << cache.error();
  const std::filesystem::path first = net.served().parent_path() / "release1-packed";
  std::filesystem::copy(net.served(), first, std::filesystem::copy_options::recursive);
  auto old = ServedHashes(first);
  auto release = PackRelease();
  auto fresh = ServedHashes(release);
  const std::vector<std::string> names = {"gamesetting", "forest/forest_cover", "forest/forest_dress"};
  auto hashOf = [](const std::map<std::string, Hash128>& hashes, const std::string& path) {
    return hashes.at(std::filesystem::path(path).filename().string()).ToHex();
  };
  auto ask = [&](const std::string& path, const std::string& hash) {
    return Get(cache.BaseUrl() + "/plumora-4/" + path + "?h=" + hash);
  };

  // The release in the guide's order, and in the middle of its bundles step,
  // before each manifest: a player with the old manifest asks.
  Upload(release, net.served(), UploadStep::ContentAddressed);
  for (const std::string& path : names) {
    SCOPED_TRACE(path);
    std::filesystem::copy_file(release / path, net.served() / path, std::filesystem::copy_options::overwrite_existing);
    Answer a = ask(path, hashOf(old, path));
    EXPECT_EQ(a.headers["x-cache-status"], "MISS");
    EXPECT_EQ(HashBytes(a.body).ToHex(), hashOf(old, path)) << "the old key got the new bytes";
  }
  for (UploadStep step : deploy::kUploadSteps) Upload(release, net.served(), step);
  for (const std::string& path : names)
    EXPECT_EQ(HashBytes(ask(path, hashOf(fresh, path)).body).ToHex(), hashOf(fresh, path)) << path;

  // The rollback, as the guide says: the first release's tree with versions
  // above the second's, packed and uploaded in the same order.
  auto tree = net.CopyFixture("rollback");
  deploy::RaiseVersions(tree, 2);
  pack::PackOptions options;
  options.content = tree;
  options.output = tree.parent_path() / "rollback-packed";
  options.resources = testkit::SourceDir() / "tests/fixtures/resources";
  auto report = pack::Pack(options);
  ASSERT_TRUE(report.ok()) << report.problems.front();
  for (UploadStep step : deploy::kUploadSteps) Upload(options.output, net.served(), step);
  auto back = ServedHashes(net.served());
  EXPECT_EQ(hashOf(back, "forest/forest_dress"), hashOf(old, "forest/forest_dress"));

  // Every key the edge holds answers its own bytes, old and new.
  for (const std::string& path : names) {
    SCOPED_TRACE(path);
    for (const auto* hashes : {&old, &fresh}) {
      Answer a = ask(path, hashOf(*hashes, path));
      EXPECT_EQ(HashBytes(a.body).ToHex(), hashOf(*hashes, path));
    }
  }
  // A new player after the rollback starts through the edge, every bundle
  // in the version the served manifests name (the second release's new
  // stage is not in the rolled-back catalogue).
  std::vector<std::string> start;
  for (const std::string& name : StartBundles())
    if (name != "glade_cover") start.push_back(name);
  Launch(cache.BaseUrl());
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ExpectCachedAsServed(net.cache(), back, start);
  NewDevice();
  Launch(cache.BaseUrl());
  ASSERT_NO_FATAL_FAILURE(ReachMenu());
  ExpectCachedAsServed(net.cache(), back, start);
}

TEST_F(NginxStartTest, ACatalogueUploadedFirstListsAStageThatIsNotThereYet) {
  auto release = PackRelease();
  Upload(release, net.served(), UploadStep::Catalogue);
  Launch(origin.BaseUrl());
  ASSERT_TRUE(net.RunUntil([&] { return DialogShows("ContinuePanel") || DialogShows("RetryPanel"); }));
  if (DialogShows("ContinuePanel")) Press("Continue");
  ASSERT_TRUE(net.RunUntil([&] { return InMainMenu() || DialogShows("RetryPanel"); }));
  EXPECT_TRUE(DialogShows("RetryPanel")) << "the new stage's cover is missing";
  EXPECT_TRUE(net.log().ContainsPart("glade_cover"));
}

}  // namespace
}  // namespace plumora
