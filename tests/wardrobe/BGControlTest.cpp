// The background menu's three slots on the real play scene, driven by
// presses. In the fixture every slot's shared bundle has one item ("sky",
// "tree" without colour layers, "sparkle"); forest adds its own to every
// slot ("meadow"; "tree" again, drawn differently, and "bush" with two
// colour layers; "leaves"), seaside adds none.

#include <gtest/gtest.h>

#include "tests/wardrobe/StageWorld.h"

namespace plumora::testkit {
namespace {

constexpr std::size_t kBG = 2;  // forest's character tabs: Girl, Cat, the background
constexpr std::size_t kProps = 1, kBush = 2;
const char* const kSlots[] = {"bgasset", "propasset", "effectasset"};

void OpenSlot(StageWorld& w, std::size_t slot) {
  w.OpenEntry(0, slot);
  w.Settle();
}

TEST(BGControlTest, AFirstVisitLeavesEverySlotEmptyWritesItsKeysAndOffersTakeOff) {
  StageWorld w;
  w.FirstVisit();
  for (const char* slot : kSlots) {
    SCOPED_TRACE(slot);
    EXPECT_FALSE(w.Slot(slot).selected);
    for (const char* key : {"_selected", "_colors"}) {
      EXPECT_TRUE(w.prefs().HasKey(std::string("forest_") + slot + key));
      EXPECT_EQ(w.Saved(std::string("forest_") + slot + key), "");
    }
  }
  w.TapCharacter(kBG);
  const std::vector<std::string> lists[] = {{"sky", "meadow"}, {"tree", "tree", "bush"}, {"sparkle", "leaves"}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(kSlots[k]);
    OpenSlot(w, k);
    EXPECT_EQ(w.Listed(), lists[k]) << "the shared items first, then the stage's own";
    EXPECT_TRUE(w.stage().removeBtn->object().activeSelf());
    EXPECT_TRUE(w.Slots().empty());
    EXPECT_FALSE(w.colors().randomColorButton->activeSelf());
  }
}

TEST(BGControlTest, AStageWithoutItsPropsFlagOffersTheSharedPropsOnly) {
  StageWorld w;
  w.Launch();
  w.TapAndStep("Next");  // seaside: no background bundles of its own
  w.Enter();
  w.TapCharacter(1);
  OpenSlot(w, kProps);
  EXPECT_EQ(w.Listed(), std::vector<std::string>{"tree"});
  EXPECT_EQ(w.Slot("propasset").subCustomName, "");
  EXPECT_EQ(w.net.server().RequestCount(ContentWorld::UrlPath("seaside/seaside_subprop.manifest")), 0u);
}

TEST(BGControlTest, ChoosingFillsTheSlotAtItsDepthAndOffersRandomColoursOnlyWithColourLayers) {
  StageWorld w;
  w.FirstVisit();
  w.TapCharacter(kBG);
  OpenSlot(w, kProps);
  w.TapItem(0);  // the shared tree: an outline only
  BGControl& props = w.Slot("propasset");
  ASSERT_TRUE(props.selected);
  EXPECT_EQ(props.lineLayer->sprite->name, "tree");
  EXPECT_TRUE(props.lineLayer->enabled);
  EXPECT_TRUE(props.colorLayers.empty());
  EXPECT_TRUE(w.Slots().empty());
  EXPECT_FALSE(w.colors().randomColorButton->activeSelf());
  EXPECT_EQ(w.Saved("forest_propasset_selected"), "tree");
  EXPECT_EQ(w.Saved("forest_propasset_colors"), "");

  w.TapItem(kBush);
  EXPECT_FALSE(props.lineLayer->enabled) << "the bush has no outline";
  ASSERT_EQ(props.colorLayers.size(), 2u);
  auto colors = props.selectedColors();
  EXPECT_EQ(w.SlotColors(), colors);
  EXPECT_TRUE(w.colors().randomColorButton->activeSelf());
  EXPECT_EQ(w.Saved("forest_propasset_colors"), colors[0] + "," + colors[1]);
  // Depths: the slots around the eight titles of forest's sorting list (with Top).
  EXPECT_FLOAT_EQ(w.Layer("propasset", "berries", "BG")->object().Position().z, 8.01f);
  EXPECT_FLOAT_EQ(w.Category("bgasset", "BG")->localPosition.z, 9.f);
  EXPECT_FLOAT_EQ(w.Category("effectasset", "BG")->localPosition.z, -1.f);

  w.Paint(1, "Rose", 2);
  EXPECT_EQ(w.Saved("forest_propasset_colors"), colors[0] + ",Rose+2");
  EXPECT_EQ(StageWorld::Base(w.Layer("propasset", "berries", "BG")->material),
            StageWorld::Base(w.colors().GetColor("Rose+2")));

  // Take-off empties the slot and both keys. (The background tab keeps
  // colour mode; a character's tab leads back to custom mode.)
  w.TapCharacter(0);
  w.TapCharacter(kBG);
  OpenSlot(w, kProps);
  w.Tap("TakeOff");
  w.net.headless().Step();
  EXPECT_FALSE(props.selected);
  EXPECT_TRUE(props.colorLayers.empty());
  EXPECT_EQ(w.stage().itemBox->selectedTab.get(), nullptr);
  EXPECT_EQ(w.Saved("forest_propasset_selected"), "");
  EXPECT_EQ(w.Saved("forest_propasset_colors"), "");
}

TEST(BGControlTest, ASavedNameFindsTheFirstItemOfThatNameAndOneFoundNowhereLeavesTheSlotEmpty) {
  struct Case {
    const char* slot;
    const char* saved;
    const char* worn;  // "" for an empty slot
    std::size_t colorLayers;
  };
  const Case cases[] = {
      {"propasset", "tree", "tree", 0},    // shared and stage "tree": the shared one, without the oak layer
      {"effectasset", "leaves", "leaves", 0},
      {"bgasset", "meadow", "meadow", 1},
      {"bgasset", "gone", "", 0},          // removed from both bundles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slot) + " " + c.saved);
    StageWorld w;
    w.prefs().SetInt("plumora4", 0);
    w.prefs().SetString(std::string("forest_") + c.slot + "_selected", c.saved);
    w.prefs().SetString(std::string("forest_") + c.slot + "_colors", "Rose+1");
    w.Launch();
    w.Enter();
    BGControl& slot = w.Slot(c.slot);
    EXPECT_EQ(slot.selected ? slot.selected->name : "", c.worn);
    EXPECT_EQ(slot.colorLayers.size(), c.colorLayers);
    EXPECT_EQ(w.Saved(std::string("forest_") + c.slot + "_selected"), c.worn);
    EXPECT_EQ(w.Saved(std::string("forest_") + c.slot + "_colors"), c.colorLayers ? "Rose+1" : "");
  }
}

TEST(BGControlTest, TheResetEmptiesAllThreeSlots) {
  StageWorld w;
  w.FirstVisit();
  w.TapCharacter(kBG);
  for (std::size_t k = 0; k < 3; ++k) {
    OpenSlot(w, k);
    w.TapItem(0);
  }
  for (const char* slot : kSlots) ASSERT_TRUE(w.Slot(slot).selected) << slot;
  w.Leave();
  w.Enter(true);
  for (const char* slot : kSlots) {
    SCOPED_TRACE(slot);
    EXPECT_FALSE(w.Slot(slot).selected);
    EXPECT_EQ(w.Saved(std::string("forest_") + slot + "_selected"), "");
    EXPECT_EQ(w.Saved(std::string("forest_") + slot + "_colors"), "");
  }
}

}  // namespace
}  // namespace plumora::testkit
