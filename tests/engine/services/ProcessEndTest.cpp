#include "engine/services/ProcessEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "engine/core/MainQueue.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/ShareSheet.h"
#include "tests/engine/services/FileBytes.h"
#include "tests/testkit/PoolGate.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

namespace fs = std::filesystem;

using testkit::Bytes;
using testkit::Read;

// The end asked for while a picture or a shared file is still queued (the
// workers held, and let go a moment later): the process ends with its status
// only once it is written. Each child runs in a fresh copy of this program,
// which finds the parent's folder in the environment.
TEST(ProcessEndDeathTest, EndsWithItsStatusOnlyOnceAPictureOrASharedFileIsWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* kFolder = "PLUMORA_PROCESS_END_TEST_FOLDER";
  std::optional<testkit::TempDir> made;
  if (!std::getenv(kFolder)) {
    made.emplace();
    setenv(kFolder, made->path().c_str(), 1);
  }
  const fs::path dir = std::getenv(kFolder);
  const struct {
    const char* what;
    bool picture;
    fs::path written;
  } cases[] = {
      {"a picture", true, dir / "picture" / "Plumora" / "Plumora_forest.png"},
      {"a shared file", false, dir / "shared" / "share" / "Plumora_forest.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir / (c.picture ? "picture" : "shared");
    EXPECT_EXIT(
        {
          MainQueue queue;
          DesktopGallery gallery(folder, queue);
          DesktopShareSheet sheet(folder / "share", queue, "true");
          testkit::PoolGate gate;
          if (c.picture) {
            gallery.SaveImage(Bytes("bytes"), "Plumora", "Plumora_forest.png", [](bool, std::string) {});
          } else {
            ShareSheet::Request request;
            request.AddFile(Bytes("bytes"), "Plumora_forest.png");
            sheet.Share(request, [](bool) {});
          }
          std::thread([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            gate.Open();
          }).detach();
          EndOnceWritten(3, gallery, sheet);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(Read(c.written), "bytes");
  }
  unsetenv(kFolder);
}

}  // namespace
}  // namespace plumora
