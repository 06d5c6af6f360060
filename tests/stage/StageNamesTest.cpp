/*
 * Checks the names, flags and depths worked out from titles and the three background slots against
 * literals written here. Bundle names come out in lower case, while an object name taken from a
 * category title keeps its case.
 */
#include "records/StageNames.h"

#include <gtest/gtest.h>

namespace plumora {
namespace {

using namespace stage_names;

TEST(StageNames, BundleAndObjectNamesFromStageAndTitle) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {StageSettingBundle("Forest"), "forest_stagesetting"},
      {CategoryBundle("Forest", "BackHair"), "forest_backhair"},
      {CategoryBundle("forest", "eyes"), "forest_eyes"},
      {CategoryObject("BackHair"), "BackHair"},  // objects keep the title as written
      {std::string(kBGMenu), "BG"},
      {LinkColorObject("subeyeball"), "subeyeballcolor"},
      {kBGSlots[0].StageBundle("Forest"), "forest_subbg"},
      {kBGSlots[1].StageBundle("Forest"), "forest_subprop"},
      {kBGSlots[2].StageBundle("Forest"), "forest_subeffect"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StageNames, SlotsInMenuOrderWithTheirFlagsFoldersAndDepths) {
  StageSetting setting;
  // Only this flag is set, so the middle slot's member pointer must lead to it and the other two
  // must not.
  setting.propasset = true;
  struct Want {
    const char* name;
    const char* folder;
    bool flag;
    int depthOfThree, depthOfNone;
  };
  // With a count of 3 the depths are 4, 3 and -1, with 0 they are 1, 0 and -1: the first two move
  // with the count, the last stays at -1.
  const Want want[] = {{"bgasset", "subbg", false, 4, 1}, {"propasset", "subprop", true, 3, 0},
                       {"effectasset", "subeffect", false, -1, -1}};
  // Stops the test on a wrong size, since the loop indexes three slots.
  ASSERT_EQ(kBGSlots.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(kBGSlots[i].name, want[i].name);
    EXPECT_EQ(kBGSlots[i].StageFolder(), want[i].folder);
    EXPECT_EQ(setting.*kBGSlots[i].flag, want[i].flag);
    EXPECT_EQ(kBGSlots[i].Depth(3), want[i].depthOfThree);
    EXPECT_EQ(kBGSlots[i].Depth(0), want[i].depthOfNone);
  }
}

TEST(StageNames, CategoryDepthIsTheFirstPlaceInTheSortingList) {
  const std::vector<std::string> sorting = {"Hat", "Eyes", "Hat", "Skin"};
  EXPECT_EQ(CategoryDepth(sorting, "Hat"), 0) << "listed twice: the first place counts";
  EXPECT_EQ(CategoryDepth(sorting, "Eyes"), 1);
  EXPECT_EQ(CategoryDepth(sorting, "Skin"), 3);
  EXPECT_EQ(CategoryDepth(sorting, "skin"), -1) << "titles compare exactly";
  EXPECT_EQ(CategoryDepth(sorting, "Pet"), -1);
  // An empty list answers like a missing title.
  EXPECT_EQ(CategoryDepth({}, "Hat"), -1);
}

}  // namespace
}  // namespace plumora
