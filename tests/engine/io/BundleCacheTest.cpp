/*
 * Checks a disk cache that holds several versions of each named bundle, a version being identified
 * by the hash of its content. The fixture's Store follows the path of a download: ask for a
 * temporary path, write the bytes there, then Commit, after which the temporary is gone and the
 * version is found under the folder encoded from the name. Listing, removal and sweeping are then
 * compared with what is on disk. Several tests open a second BundleCache on the same directory to
 * show that the order of versions is kept there and not in the object.
 */
#include "engine/io/BundleCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>

#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file is complete when the caller goes on.
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The version follows from the content, so storing the same text again under a name means the same
// version.
Hash128 H(std::string_view content) { return HashBytes(content); }

class BundleCacheTest : public ::testing::Test {
 protected:
  // Stores `content` as a version of `name` the way a download does.
  void Store(BundleCache& cache, std::string_view name, const std::string& content) {
    auto temp = cache.TemporaryPath();
    Write(temp, content);
    // Commit returns an error text, empty on success. A failed ASSERT leaves only this helper; the
    // calling test carries on.
    ASSERT_EQ(cache.Commit(name, H(content), temp), "");
    EXPECT_FALSE(fs::exists(temp));
  }

  // Declared before cache_, which is built from its path and destroyed first.
  testkit::TempDir temp_;
  BundleCache cache_{temp_.path()};
};

// Lower-case letters, digits and a few signs stand for themselves. Capitals are escaped, as are
// "." and "..", while "..." is an ordinary name. The empty name becomes a bare "%", which no other
// name can give because a real '%' turns into "%25".
TEST_F(BundleCacheTest, NamesAreEncodedSoNoneLeavesItsFolder) {
  struct Case {
    std::string name, folder;
  } cases[] = {
      {"gamesetting", "gamesetting"},
      {"stage_cover", "stage_cover"},
      {"a-b.c_1", "a-b.c_1"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"a/b", "a%2Fb"},
      {"../../etc", "..%2F..%2Fetc"},
      {"A", "%41"},
      {"x%y", "x%25y"},
      {"a b", "a%20b"},
      {"a\\b", "a%5Cb"},
      {std::string("a\0b", 3), "a%00b"},
      {"", "%"},
  };
  std::set<std::string> folders;
  for (const auto& c : cases) {
    EXPECT_EQ(BundleCache::EncodeName(c.name), c.folder) << c.name;
    folders.insert(BundleCache::EncodeName(c.name));
    // Every version path sits exactly one level below the bundles folder.
    auto p = cache_.PathOf(c.name, H("x"));
    EXPECT_EQ(p.parent_path().parent_path(), cache_.folder()) << c.name;
    // The check above would pass for a folder named "..", since it only counts path parts.
    // Normalising resolves such a part, and the path would then fall outside the bundles folder.
    EXPECT_EQ(p.lexically_normal().parent_path().parent_path(), cache_.folder()) << c.name;
  }
  // As many folders as cases: no two names share one.
  EXPECT_EQ(folders.size(), std::size(cases));
  // "A" and "a" stay apart even on a file system that ignores case.
  EXPECT_NE(BundleCache::EncodeName("A"), BundleCache::EncodeName("a"));
}

TEST_F(BundleCacheTest, HostileNamesStoreInsideTheCache) {
  for (std::string name : {"..", ".", "a/b", "../escape", "A"}) {
    Store(cache_, name, "content of " + name);
    EXPECT_TRUE(cache_.IsCached(name, H("content of " + name))) << name;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "escape"));
  EXPECT_FALSE(fs::exists(temp_.path() / "bundles" / "a"));
  // Whatever the names were, the bundles folder is the only entry at the top of the directory.
  for (const auto& entry : fs::directory_iterator(temp_.path())) EXPECT_EQ(entry.path().filename(), "bundles");
}

// Stage names of any length the catalogue can hold, in any script, give a
// folder that the file system accepts; long ones stay apart by their hash.
TEST_F(BundleCacheTest, LongNamesFitAFileNameAndStayApart) {
  std::string cjk, cjkEscaped;
  for (int i = 0; i < 30; ++i) cjk += "\xE6\x97\xA5";  // 30 CJK letters: 270 bytes once escaped
  for (int i = 0; i < 10; ++i) cjkEscaped += "%E6%97%A5";
  // The readable part holds at most 96 characters and never splits an escape. A CJK letter takes 9
  // characters, so ten of them fill 90 and "%E6%97" reaches 96. With an "x" in front the count is
  // 91, one escape makes 94, and a second would make 97, so it stops there. The first two names
  // differ only after the cut, so the hash alone keeps them apart.
  struct Case {
    std::string name, prefix;  // prefix: the readable part before "~"
  } cases[] = {
      {std::string(250, 'a') + "_cover", std::string(96, 'a')},
      {std::string(250, 'a') + "_title", std::string(96, 'a')},
      {cjk + "_cover", cjkEscaped + "%E6%97"},
      {"x" + cjk, "x" + cjkEscaped + "%E6"},  // the cut steps back to a whole escape
      {std::string(4000, 'z'), std::string(96, 'z')},
  };
  std::set<std::string> folders;
  for (const auto& c : cases) {
    std::string folder = BundleCache::EncodeName(c.name);
    EXPECT_LE(folder.size(), 160u);
    ASSERT_EQ(folder.substr(0, c.prefix.size() + 1), c.prefix + "~") << folder;
    // 96 + 1 + 32 gives 129 at most, within the 160 checked above.
    EXPECT_EQ(folder.size(), c.prefix.size() + 33) << "a '~' and 32 hex digits end it: " << folder;
    EXPECT_TRUE(Hash128::FromHex(folder.substr(c.prefix.size() + 1))) << folder;
    folders.insert(folder);
    Store(cache_, c.name, "content of " + c.name.substr(0, 8));
    EXPECT_TRUE(cache_.IsCached(c.name, H("content of " + c.name.substr(0, 8)))) << folder;
  }
  EXPECT_EQ(folders.size(), std::size(cases));
  EXPECT_EQ(BundleCache::EncodeName(std::string(160, 'q')), std::string(160, 'q')) << "short enough: kept whole";
}

TEST_F(BundleCacheTest, VersionsAreListedOldestFirstAcrossRestarts) {
  Store(cache_, "bgasset", "v1");
  Store(cache_, "bgasset", "v2");
  Store(cache_, "bgasset", "v3");
  Store(cache_, "other", "o1");
  EXPECT_EQ(cache_.ListVersions("bgasset"), (std::vector<Hash128>{H("v1"), H("v2"), H("v3")}));

  // Storing a version again makes it the newest.
  Store(cache_, "bgasset", "v1");
  EXPECT_EQ(cache_.ListVersions("bgasset"), (std::vector<Hash128>{H("v2"), H("v3"), H("v1")}));

  BundleCache reopened(temp_.path());
  EXPECT_EQ(reopened.ListVersions("bgasset"), (std::vector<Hash128>{H("v2"), H("v3"), H("v1")}));
  EXPECT_TRUE(reopened.IsCached("bgasset", H("v3")));
  EXPECT_EQ(Read(reopened.PathOf("bgasset", H("v3"))), "v3");

  EXPECT_TRUE(reopened.Remove("bgasset", H("v3")));
  EXPECT_FALSE(reopened.Remove("bgasset", H("v3")));
  EXPECT_FALSE(reopened.IsCached("bgasset", H("v3")));
  // The removal went through the other object, yet this one sees it: the list comes from the disk
  // on each call.
  EXPECT_EQ(cache_.ListVersions("bgasset"), (std::vector<Hash128>{H("v2"), H("v1")}));
  EXPECT_EQ(cache_.ListVersions("other"), (std::vector<Hash128>{H("o1")}));
  EXPECT_TRUE(cache_.ListVersions("never").empty());
}

TEST_F(BundleCacheTest, AVersionFileRemovedBehindTheRecordIsNotListed) {
  Store(cache_, "b", "v1");
  Store(cache_, "b", "v2");
  // The order record still names v2, so a listing that trusted the record alone would return a
  // version with no file.
  fs::remove(cache_.PathOf("b", H("v2")));
  EXPECT_EQ(cache_.ListVersions("b"), (std::vector<Hash128>{H("v1")}));
  EXPECT_FALSE(cache_.IsCached("b", H("v2")));
}

// The newest is the last committed, whatever the files' times say (a clock set
// back, a copied cache), from the second version on: the first needs no record.
TEST_F(BundleCacheTest, TheNewestIsTheLastCommittedWhateverTheFileTimes) {
  Store(cache_, "b", "v1");
  Store(cache_, "b", "v2");
  const auto now = fs::file_time_type::clock::now();
  // Sets the times against the commit order: sorted by time, v2 would come before v1.
  fs::last_write_time(cache_.PathOf("b", H("v1")), now + std::chrono::hours(24));
  fs::last_write_time(cache_.PathOf("b", H("v2")), now - std::chrono::hours(24));
  EXPECT_EQ(BundleCache(temp_.path()).ListVersions("b"), (std::vector<Hash128>{H("v1"), H("v2")}));
  Store(cache_, "b", "v3");
  // Now v3 has the oldest file of the three and must still be listed last.
  fs::last_write_time(cache_.PathOf("b", H("v3")), now - std::chrono::hours(48));
  EXPECT_EQ(BundleCache(temp_.path()).ListVersions("b"), (std::vector<Hash128>{H("v1"), H("v2"), H("v3")}));
}

TEST_F(BundleCacheTest, VersionsMissingFromTheRecordCountAsOlder) {
  Store(cache_, "b", "v1");
  Store(cache_, "b", "v2");
  fs::remove(cache_.folder() / "b" / "order");
  // Without the record, the files' times order them.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(cache_.PathOf("b", H("v1")), now + std::chrono::hours(1));
  fs::last_write_time(cache_.PathOf("b", H("v2")), now - std::chrono::hours(1));
  EXPECT_EQ(cache_.ListVersions("b"), (std::vector<Hash128>{H("v2"), H("v1")}));
  fs::last_write_time(cache_.PathOf("b", H("v2")), now + std::chrono::hours(2));
  EXPECT_EQ(cache_.ListVersions("b"), (std::vector<Hash128>{H("v1"), H("v2")}));
  fs::last_write_time(cache_.PathOf("b", H("v2")), now - std::chrono::hours(1));
  // Writes a record again, while v1 and v2 were stored under the one that was deleted.
  Store(cache_, "b", "v3");
  // Versions without a record come first, in the order of their times. The file of v1 is dated an
  // hour ahead, so by time alone it would follow v3.
  EXPECT_EQ(cache_.ListVersions("b"), (std::vector<Hash128>{H("v2"), H("v1"), H("v3")}));
  // Files that only look like versions are ignored.
  Write(cache_.folder() / "b" / "notahash", "x");
  // One digit short of the 32 that a hash has.
  Write(cache_.folder() / "b" / H("upper").ToHex().substr(0, 31), "x");
  EXPECT_EQ(cache_.ListVersions("b"), (std::vector<Hash128>{H("v2"), H("v1"), H("v3")}));
}

TEST_F(BundleCacheTest, RemoveAllAndClearAll) {
  Store(cache_, "a", "1");
  Store(cache_, "a", "2");
  Store(cache_, "b", "1");
  cache_.RemoveAll("a");
  EXPECT_TRUE(cache_.ListVersions("a").empty());
  EXPECT_FALSE(cache_.IsCached("a", H("1")));
  EXPECT_TRUE(cache_.IsCached("b", H("1")));
  // A name that was never stored is no error and leaves the others as they are.
  cache_.RemoveAll("never-there");
  cache_.ClearAll();
  EXPECT_FALSE(cache_.IsCached("b", H("1")));
  EXPECT_FALSE(fs::exists(cache_.folder()));
  Store(cache_, "b", "again");  // usable after clearing
  EXPECT_TRUE(cache_.IsCached("b", H("again")));
}

TEST_F(BundleCacheTest, SweepRemovesOnlyTemporaries) {
  Store(cache_, "a", "kept");
  // This bundle's name resembles that of a temporary, and the sweep must not take its folder for
  // one.
  Store(cache_, "~download-1", "a name like a download's file");
  auto left1 = cache_.TemporaryPath();
  auto left2 = cache_.TemporaryPath();
  EXPECT_NE(left1.filename(), cache_.TemporaryPath().filename());  // fresh names
  Write(left1, "half a download");
  Write(left2, "another");
  // Left by an older build, which downloaded into the name's folder.
  const fs::path older = cache_.folder() / "a" / ".tmp-4242-7-0";
  Write(older, "an older build's half download");
  // Two downloads and the older build's file. The path asked for in the name comparison was never
  // written, so it does not count.
  EXPECT_EQ(cache_.SweepTemporaries(), 3u);
  EXPECT_FALSE(fs::exists(left1));
  EXPECT_FALSE(fs::exists(left2));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(cache_.IsCached("a", H("kept")));
  EXPECT_EQ(cache_.ListVersions("a"), (std::vector<Hash128>{H("kept")}));
  EXPECT_TRUE(cache_.IsCached("~download-1", H("a name like a download's file")));
  EXPECT_EQ(cache_.SweepTemporaries(), 0u);

  // The directory does not exist; the sweep finds nothing and does not fail.
  BundleCache empty(temp_.path() / "nothing-here");
  EXPECT_EQ(empty.SweepTemporaries(), 0u);
}

TEST_F(BundleCacheTest, TheZeroHashIsNeverCached) {
  auto temp = cache_.TemporaryPath();
  Write(temp, "unverifiable");
  // A zero hash is refused with an error text, and the temporary is not consumed.
  EXPECT_NE(cache_.Commit("z", Hash128{}, temp), "");
  EXPECT_TRUE(fs::exists(temp));  // left to its owner
  EXPECT_FALSE(cache_.IsCached("z", Hash128{}));
  EXPECT_TRUE(cache_.ListVersions("z").empty());
}

// A folder where a version's file or the order record belongs (left by hand
// or another program) gives way: the download is committed and listed, and
// the next commit works too.
TEST_F(BundleCacheTest, AFolderInTheWayOfAVersionOrTheRecordGivesWay) {
  // Writing a file "inside" this path creates a folder with the version file's own name; the next
  // line does the same to the order record.
  fs::path versionFile = cache_.PathOf("cover", H("new"));
  Write(versionFile / "inside", "what a folder held");
  Write(versionFile.parent_path() / "order" / "inside", "what a folder held");
  Store(cache_, "cover", "new");
  ASSERT_TRUE(fs::is_regular_file(versionFile));
  EXPECT_EQ(Read(versionFile), "new");
  EXPECT_TRUE(cache_.IsCached("cover", H("new")));
  // A second version is needed to test the record, as a single one is listed correctly without it.
  Store(cache_, "cover", "newer");
  EXPECT_EQ(cache_.ListVersions("cover"), (std::vector<Hash128>{H("new"), H("newer")}));
  EXPECT_EQ(BundleCache(temp_.path()).ListVersions("cover"), (std::vector<Hash128>{H("new"), H("newer")}))
      << "the order record was written";
}

TEST_F(BundleCacheTest, CommitOfAMissingFileFails) {
  // The failure is reported through the returned text, and no version is left behind that would
  // pass for cached.
  EXPECT_NE(cache_.Commit("m", H("x"), temp_.path() / "absent"), "");
  EXPECT_FALSE(cache_.IsCached("m", H("x")));
}

}  // namespace
}  // namespace plumora
