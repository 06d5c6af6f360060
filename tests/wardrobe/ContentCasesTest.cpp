// Content the play scene has rules for, reached through the real scene: a
// skin item with a colour layer (forest's skin has "cheeks") and a fixed item
// entry without a default item (seaside's Swimsuit).

#include <gtest/gtest.h>

#include "tests/wardrobe/StageWorld.h"

namespace plumora::testkit {
namespace {

TEST(ContentCasesTest, ASkinDrawsItsOutlineAndSkinButNotItsColourLayers) {
  StageWorld w;
  w.FirstVisit();
  EXPECT_NE(w.Layer("Skin", "skin"), nullptr);
  EXPECT_EQ(w.Layer("Skin", "cheeks"), nullptr);
  Object* skin = w.Category("Skin");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->childCount(), 2u) << "the outline and the one skin layer";
}

TEST(ContentCasesTest, AFixedEntryWithoutADefaultItemStartsEmptyAndStaysSoAfterAReset) {
  StageWorld w;
  w.Launch();
  w.TapAndStep("Next");  // seaside
  w.Enter();
  ItemControl& suit = w.Item("Swimsuit", "Boy");
  EXPECT_FALSE(suit.selected);
  EXPECT_EQ(w.Saved("seaside_Swimsuit_selected"), "");
  w.OpenEntry(0, 0);
  EXPECT_FALSE(w.stage().removeBtn->object().activeSelf()) << "not removable: no take-off button";
  w.TapItem(0);
  ASSERT_TRUE(suit.selected);
  EXPECT_EQ(w.Saved("seaside_Swimsuit_selected"), "stripes");

  w.Leave();
  w.Enter(true);
  EXPECT_FALSE(w.Item("Swimsuit", "Boy").selected) << "the reset has no default to put back";
  EXPECT_EQ(w.Saved("seaside_Swimsuit_selected"), "");
}

}  // namespace
}  // namespace plumora::testkit
