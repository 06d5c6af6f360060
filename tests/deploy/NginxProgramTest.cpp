// The real program, offscreen, against the packed demo content served by
// nginx with the guide's configuration, and through the guide's caching proxy
// across a content release. Each run is a separate process with its own data
// and cache folders; the cache is checked against the server's manifests
// afterwards.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "engine/io/BundleCache.h"
#include "tests/deploy/Release.h"
#include "tests/testkit/Nginx.h"
#include "tests/testkit/TempDir.h"
#include "tools/pack/Packer.h"

// Starts the game as a child process for each scripted run and judges it by its exit text, the
// bundles left in its cache folder and the requests nginx logged. A Device carries the state from
// one run to the next, so a second run on the same Device is a warm start or an update, while a
// new Device is a first start. The first test talks straight to the origin and counts traffic. The
// second puts the caching proxy between and repacks the origin's folder between runs. RunProgram
// copies the variables of environ declared here into the child's environment.
extern char** environ;

namespace plumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using deploy::ExpectCachedAsServed;
using deploy::NextRelease;
using deploy::ServedHashes;
using testkit::Nginx;
using testkit::NginxRequest;
using testkit::TempDir;

// One device: the program's data, cache and pictures folders.
struct Device {
  // Writes an empty JSON object as the settings file. The temporary stream closes at the end of
  // the statement, so the file is complete before any run reads it.
  explicit Device(const fs::path& at) : root(at) {
    fs::create_directories(root);
    std::ofstream(root / "settings.json") << "{}\n";
  }
  fs::path root;
  fs::path cache() const { return root / "cache"; }
};

// Runs the program on `device` against `address` with `script`; \returns how
// it ended: "exit 0" for a script run to its end.
std::string RunProgram(const Device& device, const std::string& address, const std::string& script) {
  // The first entry serves both as argv[0] and as the path given to execve.
  std::vector<std::string> args = {PLUMORA_EXE,
                                   "--settings", (device.root / "settings.json").string(),
                                   "--data-folder", (device.root / "data").string(),
                                   "--cache-folder", device.cache().string(),
                                   "--pictures-folder", (device.root / "pictures").string(),
                                   "--log-file", (device.root / "plumora.log").string(),
                                   "--content-address", address,
                                   "--script", (testkit::SourceDir() / "tests/deploy" / script).string()};
  std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                  // See tests/app/CMakeLists.txt: the GL driver's own allocations.
                                  "ASAN_OPTIONS=detect_leaks=0"};
  // Inherited values of the three variables set above are dropped. Otherwise the child would get
  // two entries of the same name, and which one counts would be left to its lookup.
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (!v.starts_with("SDL_VIDEODRIVER=") && !v.starts_with("SDL_AUDIODRIVER=") && !v.starts_with("ASAN_OPTIONS="))
      env.push_back(v);
  }
  // These arrays point into the strings of args and env, so neither vector may change from here
  // until execve. Both need the closing null pointer. They and cwd are built before the fork,
  // which leaves the child nothing but system calls to make.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string cwd = device.root.string();
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal would never come; a changed
    // parent id reveals that case. Failures in the child end as "exit 127", through _exit so that
    // the test's own exit handlers and buffers are not run twice.
    if (::getppid() != parent || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid < 0) return "cannot fork";
  auto until = std::chrono::steady_clock::now() + 240s;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, which lets the loop watch the time
  // limit.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return "killed after the time limit";
    }
    std::this_thread::sleep_for(20ms);
  }
  // The exit status has a meaning only for a child that ended by itself, so death by a signal is
  // told apart first.
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

std::string LogOf(const Device& device) { return deploy::ReadText(device.root / "plumora.log"); }

// The bundles a first run keeps: the catalogue, the shared backgrounds, every cover.
std::vector<std::string> StartBundles(const std::map<std::string, Hash128>& served) {
  std::vector<std::string> names = {"gamesetting", "bgasset", "propasset", "effectasset"};
  for (auto& [name, hash] : served)
    if (name.ends_with("_cover")) names.push_back(name);
  return names;
}

// The bundles of the stage the scripts download: everything in its folder.
std::vector<std::string> StageBundles(const fs::path& served, const std::string& stage) {
  std::vector<std::string> names;
  // Looks at this one folder, not below it. "school_cover.manifest" gives "school_cover", and the
  // version file is passed over for lack of the extension. Covers are thus in this list as well as
  // in StartBundles.
  for (const auto& e : fs::directory_iterator(served / stage))
    if (e.path().extension() == ".manifest") names.push_back(e.path().stem().string());
  return names;
}

struct Traffic {
  std::size_t requests = 0;
  std::uint64_t bytes = 0;
  std::uint64_t sent = 0;
};
// Sums the half-open range [from, to), cut off at the end of the log; an empty range gives zeros.
Traffic Between(const std::vector<NginxRequest>& log, std::size_t from, std::size_t to) {
  Traffic t;
  for (std::size_t i = from; i < to && i < log.size(); ++i) {
    ++t.requests;
    t.bytes += log[i].bytes;
    t.sent += log[i].sent;
  }
  return t;
}

// Three runs share one device and one origin, and their order matters: each needs the cache the
// one before it left. The origin's log keeps growing, so a run's requests begin at the log size
// noted after the previous run. If the first run left 40 entries, the warm start begins at index
// 40.
TEST(NginxProgramTest, AFirstRunAndAWarmStartAgainstTheGuidesServer) {
  fs::path served = PLUMORA_DEMO_SERVED_DIR;
  Nginx origin = Nginx::Origin(served.parent_path());
  ASSERT_TRUE(origin.Start()) << origin.error();
  TempDir temp("plumora-deploy");
  Device device(temp / "device");
  std::string address = origin.BaseUrl() + "/plumora-4";

  ASSERT_EQ(RunProgram(device, address, "nginx_first_run.txt"), "exit 0") << LogOf(device);
  auto hashes = ServedHashes(served);
  BundleCache bundles(device.cache());
  ExpectCachedAsServed(bundles, hashes, StartBundles(hashes));
  ExpectCachedAsServed(bundles, hashes, StageBundles(served, "school"));
  auto log = origin.Requests();
  for (const auto& r : log) EXPECT_EQ(r.status, 200) << r.uri;
  // The stage visit begins with the stage's version file.
  std::size_t visit = 0;
  while (visit < log.size() && log[visit].uri != "/plumora-4/school/version") ++visit;
  // Without a version request the split would fall at the end of the log and the stage visit would
  // count as empty.
  ASSERT_LT(visit, log.size());
  Traffic firstRun = Between(log, 0, visit);
  Traffic stageVisit = Between(log, visit, log.size());

  ASSERT_EQ(RunProgram(device, address, "nginx_warm_start.txt"), "exit 0") << LogOf(device);
  auto warmLog = origin.Requests();
  Traffic warm = Between(warmLog, log.size(), warmLog.size());
  // Bundle addresses carry "?h=" and a hash, so its absence means that only manifests and version
  // files were asked for.
  for (std::size_t i = log.size(); i < warmLog.size(); ++i)
    EXPECT_EQ(warmLog[i].uri.find("?h="), std::string::npos) << "a warm start downloaded " << warmLog[i].uri;
  // Keeps the loop above from passing merely because nothing was requested.
  EXPECT_GT(warm.requests, 0u);

  // Back to the stage: only its version file is asked for beyond a warm start.
  ASSERT_EQ(RunProgram(device, address, "nginx_stage_again.txt"), "exit 0") << LogOf(device);
  auto againLog = origin.Requests();
  Traffic again = Between(againLog, warmLog.size(), againLog.size());
  for (std::size_t i = warmLog.size(); i < againLog.size(); ++i)
    EXPECT_EQ(againLog[i].uri.find("?h="), std::string::npos) << "a visit of a stage held downloaded " << againLog[i].uri;
  // Cover manifests in the stage's folder are left out because a warm start asks for them too. The
  // comparison is with the whole list, so asking for the version file twice would also fail.
  std::vector<std::string> stageRequests;
  for (std::size_t i = warmLog.size(); i < againLog.size(); ++i)
    if (againLog[i].uri.starts_with("/plumora-4/school/") && !againLog[i].uri.ends_with("_cover.manifest"))
      stageRequests.push_back(againLog[i].uri);
  EXPECT_EQ(stageRequests, std::vector<std::string>{"/plumora-4/school/version"});

  // The figures docs/deploying.md quotes.
  auto say = [](const char* what, const Traffic& t) {
    // These figures are printed for reading and not compared with the document.
    std::cout << what << ": " << t.requests << " requests, " << t.bytes << " body bytes, " << t.sent
              << " bytes with the response heads\n";
  };
  say("demo content, first run to the menu", firstRun);
  say("demo content, school's download", stageVisit);
  say("demo content, warm start", warm);
  say("demo content, warm start and a visit of the downloaded stage", again);
  for (std::size_t i = log.size(); i < warmLog.size(); ++i) std::cout << "  warm start: " << warmLog[i].uri << "\n";
  for (std::size_t i = warmLog.size(); i < againLog.size(); ++i)
    std::cout << "  warm start and stage: " << againLog[i].uri << "\n";
}

TEST(NginxProgramTest, RunsThroughACacheHoldingTheLastReleaseNeverFail) {
  TempDir temp("plumora-deploy");
  // The origin's folder, uploaded from a release of the demo tree.
  fs::path tree = temp / "tree";
  // NextRelease changes the tree in place, so the test works on a copy of its own.
  fs::copy(PLUMORA_DEMO_TREE, tree, fs::copy_options::recursive);
  fs::path served = temp / "origin" / "plumora-4";
  // Called once per release, with the same output folder both times. Hashes of the earlier release
  // must therefore be read before the second call.
  auto pack = [&] {
    pack::PackOptions options;
    options.content = tree;
    options.output = served;
    options.resources = testkit::SourceDir() / "resources";
    options.rasterCache = PLUMORA_RASTER_CACHE;
    auto report = pack::Pack(options);
    for (auto& p : report.problems) ADD_FAILURE() << p;
  };
  pack();
  Nginx origin = Nginx::Origin(served.parent_path());
  ASSERT_TRUE(origin.Start()) << origin.error();
  Nginx cache = Nginx::Cache(origin.port());
  ASSERT_TRUE(cache.Start()) << cache.error();
  std::string address = cache.BaseUrl() + "/plumora-4";

  Device player(temp / "player");
  // Besides filling the player's cache, this run passes the old release through the proxy, which
  // the later runs depend on.
  ASSERT_EQ(RunProgram(player, address, "nginx_first_run.txt"), "exit 0") << LogOf(player);
  auto before = ServedHashes(served);

  NextRelease(tree);
  pack();
  auto after = ServedHashes(served);
  auto changed = StartBundles(after);
  for (const auto& name : StageBundles(served, "school")) changed.push_back(name);
  // A bundle with the same hash in both releases could not show whether an old copy was delivered,
  // so each one checked below must differ.
  for (const auto& name : changed) ASSERT_NE(before.at(name).ToHex(), after.at(name).ToHex()) << name;

  // The player who played before starts again; someone starts for the first time.
  ASSERT_EQ(RunProgram(player, address, "nginx_update_start.txt"), "exit 0") << LogOf(player);
  ExpectCachedAsServed(BundleCache(player.cache()), after, StartBundles(after));
  ExpectCachedAsServed(BundleCache(player.cache()), after, StageBundles(served, "school"));
  Device newcomer(temp / "newcomer");
  ASSERT_EQ(RunProgram(newcomer, address, "nginx_first_run.txt"), "exit 0") << LogOf(newcomer);
  ExpectCachedAsServed(BundleCache(newcomer.cache()), after, StartBundles(after));
  ExpectCachedAsServed(BundleCache(newcomer.cache()), after, StageBundles(served, "school"));
  // The cache folder shows only how a run ended, so the logs are searched for mismatches met on
  // the way.
  EXPECT_EQ(LogOf(player).find("hash mismatch"), std::string::npos);
  EXPECT_EQ(LogOf(newcomer).find("hash mismatch"), std::string::npos);
}

}  // namespace
}  // namespace plumora
