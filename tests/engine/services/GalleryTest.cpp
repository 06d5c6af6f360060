#include "engine/services/GallerySaver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/services/ShareSheet.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Gallery, APictureIsNeverReplacedAndNoTemporaryFileStays) {
  testkit::TempDir dir;
  DesktopGallery gallery(dir.path());
  std::vector<std::string> paths;
  for (const char* content : {"first", "second", "third"})
    gallery.SaveImage(Bytes(content), "Plumora", "Plumora_forest_2026-12-24_09-00-00.png",
                      [&](bool ok, std::string path) {
                        EXPECT_TRUE(ok);
                        paths.push_back(path);
                      });
  ASSERT_EQ(paths.size(), 3u);
  fs::path album = dir / "Plumora";
  EXPECT_EQ(Names(album), (std::vector<std::string>{"Plumora_forest_2026-12-24_09-00-00.png",
                                                    "Plumora_forest_2026-12-24_09-00-00_2.png",
                                                    "Plumora_forest_2026-12-24_09-00-00_3.png"}));
  EXPECT_EQ(Read(paths[0]), "first");
  EXPECT_EQ(Read(paths[1]), "second");
  EXPECT_EQ(Read(paths[2]), "third");
}

TEST(Gallery, NamesFromOutsideStayInsideTheAlbum) {
  testkit::TempDir dir;
  DesktopGallery gallery(dir / "Pictures");
  std::string saved;
  gallery.SaveImage(Bytes("png"), "../Plumora", "../../evil name.png", [&](bool ok, std::string path) {
    EXPECT_TRUE(ok);
    saved = path;
  });
  EXPECT_EQ(fs::path(saved), dir / "Pictures" / "___Plumora" / "___.._evil_name.png");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Pictures"})) << "nothing written beside the pictures folder";
}

TEST(Gallery, AFolderThatCannotBeMadeIsAFailedSaveWithThePath) {
  testkit::TempDir dir;
  std::ofstream(dir / "Pictures") << "a file where the folder should be";
  DesktopGallery gallery(dir / "Pictures");
  bool called = false;
  gallery.SaveImage(Bytes("png"), "Plumora", "a.png", [&](bool ok, std::string path) {
    called = true;
    EXPECT_FALSE(ok);
    EXPECT_EQ(fs::path(path), dir / "Pictures" / "Plumora" / "a.png");
  });
  EXPECT_TRUE(called);
}

TEST(ShareSheet, WritesTheFileAndHandsItToTheOpener) {
  testkit::TempDir dir;
  LogCapture log;
  // "true" stands in for the desktop's opener: it starts, takes its argument and ends.
  DesktopShareSheet sheet(dir / "share", "true");
  ShareSheet::Request request;
  request.AddFile(Bytes("picture"), "Plumora_my stage.png");
  EXPECT_TRUE(sheet.Share(request));
  EXPECT_EQ(Names(dir / "share"), (std::vector<std::string>{"Plumora_my_stage.png"}));
  EXPECT_EQ(Read(dir / "share" / "Plumora_my_stage.png"), "picture");

  DesktopShareSheet missing(dir / "share", "no-such-opener-program");
  EXPECT_FALSE(missing.Share(request));
  EXPECT_TRUE(log.ContainsPart("cannot start no-such-opener-program"));
}

}  // namespace
}  // namespace plumora
