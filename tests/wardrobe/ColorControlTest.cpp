// The palette service of the real play scene, on the fixture palettes:
// "Rose" (4 colours), "hair" (3), "White" (2) with palette buttons in that
// order, "Skin" (5) without one. The scene is built and not run: no frame
// is stepped, so its stage download never starts.

#include <gtest/gtest.h>

#include <map>

#include "engine/ui/Selectable.h"
#include "scenes/Scenes.h"
#include "tests/testkit/ContentWorld.h"
#include "wardrobe/ColorControl.h"

namespace plumora::testkit {
namespace {

// Each test gets its own fixture object and so its own ContentWorld. ColorControl is reached
// through its static Instance, which must be set once the play scene is loaded.
class ColorControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scenes must be registered before one can be loaded by name. A failed ASSERT here keeps
    // the test body from running, so colors() does not dereference a null Instance.
    RegisterScenes(net.world(), SceneConfig{net.address()});
    ASSERT_TRUE(net.world().LoadScene(kPlayScene));
    ASSERT_NE(ColorControl::Instance, nullptr);
  }
  ColorControl& colors() { return *ColorControl::Instance; }
  ContentWorld net;
};

TEST_F(ColorControlTest, IdentifiersAreValidExactlyWhenTheyNameAColour) {
  // "Skin" has five colours, so index 4 is the last valid one and 5 is out of range. Blanks and a
  // leading zero are accepted around the number but not before the palette name, which is also
  // case-sensitive; a third piece, as in "Skin+2+9", is ignored.
  const std::map<std::string, bool> cases = {
      {"Skin+0", true},  {"Skin+4", true},   {"Skin+2+9", true}, {" Rose+ 03 ", false}, {"Rose+ 03 ", true},
      {"Skin+5", false}, {"Skin+-1", false}, {"Skin+", false},   {"Skin+x", false},     {"Skin3", false},
      {"skin+1", false}, {"Nope+0", false},  {"", false},        {"+1", false},         {"Skin+1.5", false},
  };
  for (const auto& [id, valid] : cases) EXPECT_EQ(colors().CheckColorID(id), valid) << "'" << id << "'";
  EXPECT_EQ(colors().SkinColorCount(), 5);
}

TEST_F(ColorControlTest, AColourMaterialIsNewEveryTimeAndCarriesTheEntrysFourTones) {
  MaterialRef a = colors().GetColor("Skin+2");
  MaterialRef b = colors().GetColor("Skin+2");
  EXPECT_NE(a, b);
  EXPECT_EQ(a->shader(), Material::kFourToneShader);
  // Channels are floats from 0 to 1. Adding .5 before the cast rounds to the nearest byte, since a
  // plain cast would turn 63.99 into 63.
  auto tone = [](const MaterialRef& m, const char* name) {
    Color c = m->GetColor(name);
    return std::to_string(int(c.r * 255 + .5f)) + "," + std::to_string(int(c.g * 255 + .5f)) + "," +
           std::to_string(int(c.b * 255 + .5f));
  };
  EXPECT_EQ(tone(a, "_BaseColor"), "64,64,255");   // #4040ff
  EXPECT_EQ(tone(a, "_ShadeColor"), "48,48,192");  // #3030c0
  EXPECT_EQ(tone(a, "_DarkColor"), "32,32,128");   // #202080
  EXPECT_EQ(tone(a, "_LightColor"), "160,160,255");  // #a0a0ff
}

TEST_F(ColorControlTest, RandomColoursSkipTheLastPaletteButtonAndEveryPalettesLastColour) {
  std::map<std::string, int> seen;
  // With only five possible results, 400 draws make it practically certain that each turns up.
  for (int i = 0; i < 400; ++i) ++seen[colors().RandomColor()];
  std::vector<std::string> drawn;
  for (auto& [id, n] : seen) drawn.push_back(id);
  // The map sorts by character code, so "Rose" with its capital comes before "hair". Rose's four
  // colours leave indexes 0 to 2, and hair's three leave 0 and 1.
  EXPECT_EQ(drawn, (std::vector<std::string>{"Rose+0", "Rose+1", "Rose+2", "hair+0", "hair+1"}));
}

TEST_F(ColorControlTest, TheRandomColourButtonShowsOnlyWithAnAction) {
  int runs = 0;
  colors().ActiveRandomColor([&] { ++runs; });
  EXPECT_TRUE(colors().randomColorButton->activeSelf());
  colors().randomColorButton->GetComponent<Button>()->Press();
  EXPECT_EQ(runs, 1);
  colors().ActiveRandomColor(nullptr);
  EXPECT_FALSE(colors().randomColorButton->activeSelf());
}

TEST_F(ColorControlTest, ClearedSlotsLeaveNoSelectionAndNewOnesComeInCreationOrder) {
  colors().CreatePaintSlot(nullptr, SpriteRef(), "Rose+0");
  // Select the slot first; otherwise the null check after the clear would hold trivially.
  colors().paintSlotBox->tabButtons[0]->GetActiveSelect();
  EXPECT_NE(colors().paintSlotBox->selectedTab.get(), nullptr);
  colors().ClearPaintSlot();
  EXPECT_TRUE(colors().paintSlotBox->tabButtons.empty());
  EXPECT_EQ(colors().paintSlotBox->selectedTab.get(), nullptr);
  colors().CreatePaintSlot(nullptr, SpriteRef(), "hair+1");
  colors().CreatePaintSlot(nullptr, SpriteRef(), "White+0");
  std::vector<std::string> order;
  for (auto& slot : colors().paintSlotBox->tabButtons) order.push_back(slot->object().GetComponent<PaintSlot>()->currentColor);
  EXPECT_EQ(order, (std::vector<std::string>{"hair+1", "White+0"}));
  // Creating slots selects none of them.
  EXPECT_EQ(colors().paintSlotBox->selectedTab.get(), nullptr);
}

}  // namespace
}  // namespace plumora::testkit
