// The colour harmony rule as a property over many seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "wardrobe/look/Harmony.h"

namespace plumora {
namespace {

// A palette of every hue at two strengths, and a few neutrals.
std::vector<DrawableColor> Rainbow() {
  std::vector<DrawableColor> colors;
  // Takes the hue in degrees, strength and brightness from 0 to 1. For hue 30, s 0.8 and v 0.9, c
  // is 0.72, x is 0.36 and m is 0.18, which gives red 0.9, green 0.54 and blue 0.18.
  auto hsv = [](double h, double s, double v) {
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60) r = c, g = x; else if (h < 120) r = x, g = c; else if (h < 180) g = c, b = x;
    else if (h < 240) g = x, b = c; else if (h < 300) r = x, b = c; else r = c, b = x;
    return Color{float(r + m), float(g + m), float(b + m), 1};
  };
  // Steps of 15 degrees give 24 hues, so the ids run from +0 to +23 in both families.
  for (int h = 0; h < 360; h += 15) {
    colors.push_back({"Vivid+" + std::to_string(h / 15), hsv(h, 0.8, 0.9)});
    colors.push_back({"Soft+" + std::to_string(h / 15), hsv(h, 0.35, 0.95)});
  }
  colors.push_back({"White+0", {1, 1, 1, 1}});
  colors.push_back({"White+1", {0.5f, 0.5f, 0.5f, 1}});
  colors.push_back({"White+2", {0.1f, 0.1f, 0.1f, 1}});
  return colors;
}

TEST(HarmonyTest, OklchPlacesKnownColours) {
  struct Case {
    Color srgb;
    double l, c, h;
  };
  // Reference values of the OKLab definition.
  const Case cases[] = {
      {{1, 1, 1, 1}, 1.0, 0.0, -1},
      {{1, 0, 0, 1}, 0.628, 0.2577, 29.2},
      {{0, 1, 0, 1}, 0.8664, 0.2948, 142.5},
      {{0, 0, 1, 1}, 0.452, 0.3132, 264.1},
  };
  for (const Case& c : cases) {
    harmony::Lch lch = harmony::ToOklch(c.srgb);
    EXPECT_NEAR(lch.l, c.l, 0.002);
    EXPECT_NEAR(lch.c, c.c, 0.002);
    // A hue of -1 marks white, whose chroma is zero and whose hue angle therefore means nothing.
    if (c.h >= 0) EXPECT_NEAR(lch.h, c.h, 0.2);
  }
  // The distance goes the short way round the circle: 350 to 10 is 20, not 340, and 180 is the
  // farthest two hues can be.
  EXPECT_DOUBLE_EQ(harmony::HueDistance(350, 10), 20);
  EXPECT_DOUBLE_EQ(harmony::HueDistance(10, 190), 180);
}

TEST(HarmonyTest, EveryDrawnColourLiesInItsSchemesBandsOrIsNeutral) {
  const std::vector<DrawableColor> colors = Rainbow();
  std::set<std::string> ids;
  for (auto& c : colors) ids.insert(c.id);
  std::set<int> kinds;
  int neutrals = 0, drawn = 0;
  for (std::uint64_t seed = 0; seed < 400; ++seed) {
    LookDice dice(seed);
    HarmonyScheme scheme = harmony::Pick(colors, dice);
    kinds.insert(static_cast<int>(scheme.kind));
    // These are upper limits. A scheme may hold fewer anchors, so the angle checks below first ask
    // for the full number.
    const std::size_t most = scheme.kind == HarmonyScheme::Kind::Complementary ? 2 : 3;
    ASSERT_FALSE(scheme.anchors.empty());
    ASSERT_LE(scheme.anchors.size(), most);
    for (int i = 0; i < 12; ++i) {
      std::string id = harmony::Draw(scheme, colors, dice);
      // Must come before the lookup below, which dereferences its result and relies on the id
      // being in the palette.
      ASSERT_TRUE(ids.count(id)) << id;
      const DrawableColor& c = *std::find_if(colors.begin(), colors.end(), [&](auto& x) { return x.id == id; });
      ASSERT_TRUE(harmony::Fits(scheme, c)) << "seed " << seed << ": " << id;
      neutrals += harmony::Neutral(c);
      ++drawn;
    }
    // Complementary anchors face each other; triadic ones are a third apart.
    if (scheme.kind == HarmonyScheme::Kind::Complementary && scheme.anchors.size() == 2)
      EXPECT_NEAR(harmony::HueDistance(scheme.anchors[0], scheme.anchors[1]), 180, 15) << seed;
    if (scheme.kind == HarmonyScheme::Kind::Triadic && scheme.anchors.size() == 3)
      EXPECT_NEAR(harmony::HueDistance(scheme.anchors[0], scheme.anchors[1]), 120, 15) << seed;
  }
  EXPECT_EQ(kinds.size(), 3u) << "all three kinds of scheme come up";
  // 400 seeds with 12 draws each make 4800 draws, so the neutrals must number more than 480 and
  // fewer than 1600. The seeds are fixed, so the count does not vary between runs.
  EXPECT_GT(neutrals, drawn / 10);
  EXPECT_LT(neutrals, drawn / 3);
}

TEST(HarmonyTest, ASeedGivesTheSameColoursEveryTime) {
  const std::vector<DrawableColor> colors = Rainbow();
  // Each call starts new dice, and the scheme and its eight draws take their numbers from them in
  // turn, so an extra roll in either step can shift all later colours.
  auto draws = [&](std::uint64_t seed) {
    LookDice dice(seed);
    HarmonyScheme scheme = harmony::Pick(colors, dice);
    std::vector<std::string> out;
    for (int i = 0; i < 8; ++i) out.push_back(harmony::Draw(scheme, colors, dice));
    return out;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
  // The engine itself is fixed: the same numbers on every machine.
  LookDice dice(1234567);
  EXPECT_EQ(dice.Next(), 6457827717110365317ull);
}

}  // namespace
}  // namespace plumora
