#pragma once
// Colours that go together, for shuffles and the random-colour button.
//
// The rule. Every colour that may be drawn at random (the palettes of the
// palette buttons but the last, each palette's colours but its last) is
// placed by its base tone in OKLCH. Colours of chroma under kNeutralChroma
// (whites, greys, near-blacks, faint pastels) are neutrals: they go with
// everything. A scheme is picked from a seed:
//   1. its kind: analogous (hues h, h + 30, h - 30), complementary (h, h + 180)
//      or triadic (h, h + 120, h + 240), each as likely;
//   2. h: the hue of one chromatic colour, drawn uniformly;
//   3. each ideal hue is moved to the nearest hue a chromatic colour has:
//      the scheme's anchors (so every anchor has at least one colour).
// A colour is then drawn: a neutral one time in kNeutralOdds (when there are
// neutrals), else an anchor uniformly and a colour uniformly among the
// chromatic ones within kBand degrees of it. Every drawn colour of a scheme
// is therefore a neutral or lies within kBand of one of its anchors.
//
// Plain functions over a list of colours. \threadsafety any thread.

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "wardrobe/look/LookDice.h"

namespace plumora {

struct DrawableColor {
  std::string id;  // "Rose+2"
  Color base;      // its base tone (sRGB)
};

struct HarmonyScheme {
  enum class Kind { Analogous, Complementary, Triadic } kind = Kind::Analogous;
  std::vector<double> anchors;  // hues in degrees [0, 360)
};

namespace harmony {

inline constexpr double kNeutralChroma = 0.04;
inline constexpr double kBand = 20;
inline constexpr unsigned kNeutralOdds = 5;

// OKLCH of an sRGB colour: lightness 0..1, chroma, hue in degrees [0, 360).
struct Lch {
  double l, c, h;
};
Lch ToOklch(Color srgb);
// The shorter way round the circle between two hues, in degrees.
double HueDistance(double a, double b);
bool Neutral(const DrawableColor& color);

HarmonyScheme Pick(const std::vector<DrawableColor>& drawable, LookDice& dice);
// "" when there is nothing to draw from.
std::string Draw(const HarmonyScheme& scheme, const std::vector<DrawableColor>& drawable, LookDice& dice);
// Whether a colour belongs to the scheme (a neutral, or within kBand of an anchor).
bool Fits(const HarmonyScheme& scheme, const DrawableColor& color);

}  // namespace harmony
}  // namespace plumora
