#include "content/GameControl.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/BundleCache.h"
#include "engine/io/Hash.h"
#include "engine/io/Preferences.h"
#include "tests/testkit/ContentWorld.h"

namespace plumora {
namespace {

using testkit::ContentWorld;

// Puts one version of `name` into the cache, as a finished download would.
void CacheSomething(BundleCache& cache, const std::string& name) {
  std::string bytes = "bundle bytes of " + name;
  auto temp = cache.TemporaryPath();
  std::ofstream(temp, std::ios::binary) << bytes;
  ASSERT_EQ(cache.Commit(name, HashBytes(bytes), temp), "");
}

TEST(GameControl, TheFirstRunWipesEveryKeyAndTheCacheAndWritesTheMarker) {
  ContentWorld net;
  net.prefs().SetInt("forest_cover", 3);
  net.prefs().SetString("forestCover", "iVBOR");
  net.prefs().SetInt("Forest_save", 0);
  CacheSomething(net.cache(), "forest_cover");
  net.world().CreateObject("Game")->AddComponent<GameControl>();
  net.headless().Step();
  EXPECT_FALSE(net.prefs().HasKey("forest_cover"));
  EXPECT_FALSE(net.prefs().HasKey("forestCover"));
  EXPECT_FALSE(net.prefs().HasKey("Forest_save"));
  ASSERT_TRUE(net.prefs().HasKey("plumora4"));
  EXPECT_EQ(net.prefs().GetInt("plumora4"), 0);
  EXPECT_TRUE(net.cache().ListVersions("forest_cover").empty());

  // A later start (the marker is there) keeps both.
  net.prefs().SetInt("forest_fav", 1);
  CacheSomething(net.cache(), "forest_cover");
  net.world().CreateObject("Game2")->AddComponent<GameControl>();
  net.headless().Step();
  EXPECT_EQ(net.prefs().GetInt("forest_fav"), 1);
  EXPECT_EQ(net.cache().ListVersions("forest_cover").size(), 1u);
}

// Only the marker's presence counts: whatever another program or a hand left
// under it, the player's keys and the cache stay, and the marker reads 0 again.
TEST(GameControl, AMarkerOfAnyValueIsPresentAndIsSetBackToZero) {
  for (const char* value : {"true", "1", "\"yes\"", "null", "1.5"}) {
    SCOPED_TRACE(value);
    ContentWorld net;
    std::filesystem::create_directories(net.dataDir());
    {
      std::ofstream file(net.dataDir() / "prefs.json", std::ios::trunc);
      file << "{\"plumora4\":" << value << ",\"forest_fav\":1,\"forestCover\":\"iVBOR\"}";
    }
    CacheSomething(net.cache(), "forest_cover");
    net.Restart();  // reads the file as a new run would
    net.world().CreateObject("Game")->AddComponent<GameControl>();
    net.headless().Step();
    EXPECT_EQ(net.prefs().GetInt("forest_fav"), 1);
    EXPECT_EQ(net.prefs().GetString("forestCover"), "iVBOR");
    EXPECT_EQ(net.cache().ListVersions("forest_cover").size(), 1u);
    EXPECT_TRUE(net.prefs().HoldsInt("plumora4"));
    EXPECT_EQ(net.prefs().GetInt("plumora4"), 0);
  }
}

// Leaving for a stage writes the store to the device: a phone may kill the
// game in the stage without a quit.
TEST(GameControl, GotoPlaySavesThePreferencesAndSetsTheStage) {
  ContentWorld net;
  auto* game = net.world().CreateObject("Game")->AddComponent<GameControl>();
  net.headless().Step();
  net.prefs().SetInt("seaside_fav", 1);
  game->GotoPlay("Seaside");
  EXPECT_EQ(game->currentStage, "Seaside");
  Preferences onDisk(net.dataDir() / "prefs.json");
  EXPECT_EQ(onDisk.GetInt("seaside_fav"), 1);
}

}  // namespace
}  // namespace plumora
