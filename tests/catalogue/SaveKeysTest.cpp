#include "records/SaveKeys.h"
#include "engine/core/Text.h"

#include <gtest/gtest.h>

namespace plumora {
namespace {

// The keys are the saved games' format: a renamed key loses every player's
// progress without a test noticing, so each one is checked against its text.
TEST(SaveKeys, EveryKeyHasItsLiteralText) {
  const std::pair<std::string, const char*> keys[] = {
      {std::string(SaveKeys::kFirstRunMarker), "plumora4"},
      {SaveKeys::CoverVersion("forest"), "forest_cover"},
      {SaveKeys::PlayerCover("forest"), "forestCover"},
      {SaveKeys::Favourite("forest"), "forest_fav"},
      {SaveKeys::StageVersion("forest"), "forest_version"},
      {SaveKeys::PlayedBefore("Forest"), "Forest_save"},
      {SaveKeys::LinkColour("Forest", "Girl", "hair"), "Forest_Girl_hair"},
      {SaveKeys::Selected("Forest", "Hair"), "Forest_Hair_selected"},
      {SaveKeys::Colours("Forest", "Hair"), "Forest_Hair_colors"},
      {SaveKeys::OddEye("Forest", "Eyes"), "Forest_Eyes_oddEye"},
      {SaveKeys::SlotSelected("Forest", "bgasset"), "Forest_bgasset_selected"},
      {SaveKeys::SlotColours("Forest", "propasset"), "Forest_propasset_colors"},
      {SaveKeys::CoverBundle("forest"), "forest_cover"},
      {SaveKeys::StageBundlePath("forest", "forest_cover"), "forest/forest_cover"},
      {ToLower("Sweetie Cafe-2"), "sweetie cafe-2"},
  };
  for (const auto& [built, literal] : keys) EXPECT_EQ(built, literal);
}

}  // namespace
}  // namespace plumora
