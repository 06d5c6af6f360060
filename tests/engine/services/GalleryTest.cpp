/*
 * Saves and shares pictures through the desktop services and checks the real files that come out,
 * each test in its own temporary folder. The work runs on the worker pool, so a test starts a save
 * or share, waits for the workers with WaitIdle, and then drains the main queue, which is where
 * the callbacks run. Results are compared only after both steps. Because the callbacks run inside
 * Drain, they can write to the test's local variables without a lock.
 */
#include "engine/services/GallerySaver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/services/ShareSheet.h"
#include "tests/engine/services/FileBytes.h"
#include "tests/testkit/PoolGate.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

namespace fs = std::filesystem;

using testkit::Bytes;
using testkit::Read;
// Sorted because directory_iterator gives entries in no fixed order. It lists subfolders too but
// does not enter them, and it throws if the folder does not exist.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The writes run on the worker pool; their completions come through the queue.
void Finish(DesktopGallery& gallery, MainQueue& queue) {
  // The wait comes first: a drain before the workers finish could find the queue still empty and
  // leave the completions unrun.
  gallery.WaitIdle();
  queue.Drain();
}

TEST(Gallery, APictureIsNeverReplacedAndNoTemporaryFileStays) {
  testkit::TempDir dir;
  MainQueue queue;
  DesktopGallery gallery(dir.path(), queue);
  std::vector<std::string> paths;
  for (const char* content : {"first", "second", "third"}) {
    // The same album and name are used three times, so the second and third saves meet a name
    // already taken.
    gallery.SaveImage(Bytes(content), "Plumora", "Plumora_forest_2026-12-24_09-00-00.png",
                      [&](bool ok, std::string path) {
                        EXPECT_TRUE(ok);
                        paths.push_back(path);
                      });
    // Holds in each round even if a worker has already finished, because nothing drains the queue
    // inside the loop.
    EXPECT_TRUE(paths.empty()) << "the completion waits for the main queue";
  }
  Finish(gallery, queue);
  ASSERT_EQ(paths.size(), 3u);
  fs::path album = dir / "Plumora";
  // The first picture keeps its name and later ones get a number before the extension, starting at
  // _2. Comparing the whole listing also shows that no temporary file is left.
  EXPECT_EQ(Names(album), (std::vector<std::string>{"Plumora_forest_2026-12-24_09-00-00.png",
                                                    "Plumora_forest_2026-12-24_09-00-00_2.png",
                                                    "Plumora_forest_2026-12-24_09-00-00_3.png"}));
  // Completions arrive in the order of the calls, and each reported path holds the bytes given to
  // that call.
  EXPECT_EQ(Read(paths[0]), "first");
  EXPECT_EQ(Read(paths[1]), "second");
  EXPECT_EQ(Read(paths[2]), "third");
}

TEST(Gallery, NamesFromOutsideStayInsideTheAlbum) {
  testkit::TempDir dir;
  MainQueue queue;
  DesktopGallery gallery(dir / "Pictures", queue);
  std::string saved;
  // Separators and spaces become underscores, as do the leading dots. In the album, ".." gives
  // "__" and "/" gives "_", so "../Plumora" ends as "___Plumora". In the file name the second ".."
  // is no longer leading and is kept, giving "___.._evil_name.png".
  gallery.SaveImage(Bytes("png"), "../Plumora", "../../evil name.png", [&](bool ok, std::string path) {
    EXPECT_TRUE(ok);
    saved = path;
  });
  Finish(gallery, queue);
  EXPECT_EQ(fs::path(saved), dir / "Pictures" / "___Plumora" / "___.._evil_name.png");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Pictures"})) << "nothing written beside the pictures folder";
}

TEST(Gallery, AFolderThatCannotBeMadeIsAFailedSaveWithThePath) {
  testkit::TempDir dir;
  // A regular file holding the folder's name makes creating the folder fail whatever rights the
  // test runs with.
  std::ofstream(dir / "Pictures") << "a file where the folder should be";
  MainQueue queue;
  DesktopGallery gallery(dir / "Pictures", queue);
  int called = 0;
  // The first round has bytes that cannot be written, the second has no bytes at all. Both report
  // the path the picture would have had, without a number.
  for (const char* png : {"png", ""})
    gallery.SaveImage(Bytes(png), "Plumora", "a.png", [&](bool ok, std::string path) {
      ++called;
      EXPECT_FALSE(ok);
      EXPECT_EQ(fs::path(path), dir / "Pictures" / "Plumora" / "a.png");
    });
  Finish(gallery, queue);
  EXPECT_EQ(called, 2) << "a failed write and an empty picture each report once";
}

// Pictures the player keeps or hands on are ordinary files: their mode
// follows the umask, as any program's pictures do.
TEST(Gallery, SavedAndSharedFilesFollowTheUmask) {
  struct Case {
    mode_t umask;
    fs::perms mode;
  };
  using P = fs::perms;
  // New files start from 0666 less the mask: 022 gives 0644, 002 gives 0664 and 077 gives 0600.
  const Case cases[] = {
      {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
      {002, P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read},
      {077, P::owner_read | P::owner_write},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.umask);
    testkit::TempDir dir;
    MainQueue queue;
    // The mask belongs to the whole process, workers included, so it must stay set until both
    // WaitIdle calls return and is put back before the checks.
    mode_t old = ::umask(c.umask);
    DesktopGallery gallery(dir.path(), queue);
    gallery.SaveImage(Bytes("picture"), "Plumora", "Plumora_forest.png", [](bool, std::string) {});
    Finish(gallery, queue);
    DesktopShareSheet sheet(dir / "share", queue, "true");
    ShareSheet::Request request;
    request.AddFile(Bytes("picture"), "Plumora_forest.png");
    sheet.Share(request, [](bool) {});
    sheet.WaitIdle();
    queue.Drain();
    ::umask(old);
    EXPECT_EQ(fs::status(dir / "Plumora" / "Plumora_forest.png").permissions(), c.mode);
    EXPECT_EQ(fs::status(dir / "share" / "Plumora_forest.png").permissions(), c.mode);
  }
}

TEST(ShareSheet, WritesTheFileOnThePoolAndHandsItToTheOpener) {
  testkit::TempDir dir;
  LogCapture log;
  MainQueue queue;
  ShareSheet::Request request;
  request.AddFile(Bytes("picture"), "Plumora_my stage.png");
  std::vector<bool> shown;
  auto done = [&](bool ok) { shown.push_back(ok); };

  // "true" stands in for the desktop's opener: it starts, takes its argument and ends.
  DesktopShareSheet sheet(dir / "share", queue, "true");
  {
    // With the workers held, the check below cannot race with the write. The gate must be gone
    // before WaitIdle, or the wait would have nothing to finish it.
    testkit::PoolGate gate;
    sheet.Share(request, done);
    EXPECT_FALSE(fs::exists(dir / "share")) << "nothing is written inside the call";
  }
  sheet.WaitIdle();
  EXPECT_TRUE(shown.empty()) << "the answer waits for the main queue";
  queue.Drain();
  EXPECT_EQ(shown, (std::vector<bool>{true}));
  EXPECT_EQ(Names(dir / "share"), (std::vector<std::string>{"Plumora_my_stage.png"}));
  EXPECT_EQ(Read(dir / "share" / "Plumora_my_stage.png"), "picture");

  // The file is written before the opener is tried, so a failed start answers false and still
  // leaves the second copy in the folder.
  DesktopShareSheet missing(dir / "share", queue, "no-such-opener-program");
  missing.Share(request, done);
  missing.WaitIdle();
  queue.Drain();
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.ContainsPart("cannot start no-such-opener-program"));
  EXPECT_EQ(Names(dir / "share"), (std::vector<std::string>{"Plumora_my_stage.png", "Plumora_my_stage_2.png"}))
      << "a second share of the same name replaces nothing";
}

}  // namespace
}  // namespace plumora
