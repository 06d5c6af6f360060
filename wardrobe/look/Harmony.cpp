/*
 * Places colours on a hue circle and uses seeded dice to choose ones that suit each other. Pick
 * turns a list into a scheme of anchor hues, Draw takes one id under that scheme, and Fits tests a
 * colour against it. The dice are passed by reference and move on as they are used, so the number
 * and order of draws are part of the result: changing either changes what a seed gives.
 */
#include "wardrobe/look/Harmony.h"

#include <cmath>
#include <random>

namespace plumora {
namespace {

// The first call fills the value from the random device, even when that call is SetFirstSeed,
// which then overwrites it.
std::uint64_t& Sequence() {
  static std::uint64_t next = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return next;
}

// Undoes the sRGB curve, because the sums in ToOklch need linear light.
double Linear(float c) { return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// fmod keeps the sign of its argument, so -30 stays -30 and becomes 330 in the next step.
double Wrap(double h) {
  h = std::fmod(h, 360.0);
  return h < 0 ? h + 360 : h;
}

}  // namespace

void LookDice::SetFirstSeed(std::uint64_t seed) { Sequence() = seed; }

std::uint64_t LookDice::NextSeed() {
  // Each seed given out is followed by the next number of its own dice.
  std::uint64_t seed = Sequence();
  Sequence() = LookDice(seed).Next();
  return seed;
}

namespace harmony {

Lch ToOklch(Color srgb) {
  const double r = Linear(srgb.r), g = Linear(srgb.g), b = Linear(srgb.b);
  // These are the OKLab steps and their order is fixed: mix linear RGB into three cone responses,
  // take cube roots, then mix those into lightness and two colour axes.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const double L = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  const double A = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
  const double B = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
  // Hues to a tenth of a degree, so that machines whose maths libraries
  // differ in the last bit still place a colour alike.
  double h = std::round(Wrap(std::atan2(B, A) * 180 / 3.14159265358979323846) * 10) / 10;
  // Rounding can lift 359.97 to 360, which is set back to 0 to keep hues below 360.
  return {L, std::sqrt(A * A + B * B), h >= 360 ? 0 : h};
}

double HueDistance(double a, double b) {
  // For 350 and 10 the plain difference is 340, so the way round through 0 gives 20.
  double d = std::fabs(Wrap(a) - Wrap(b));
  return d > 180 ? 360 - d : d;
}

bool Neutral(const DrawableColor& color) { return ToOklch(color.base).c < kNeutralChroma; }

HarmonyScheme Pick(const std::vector<DrawableColor>& drawable, LookDice& dice) {
  std::vector<double> hues;
  for (const DrawableColor& c : drawable)
    if (!Neutral(c)) hues.push_back(ToOklch(c.base).h);
  HarmonyScheme scheme;
  // The cast relies on the enum having exactly the values 0 to 2.
  scheme.kind = static_cast<HarmonyScheme::Kind>(dice.Below(3));
  if (hues.empty()) return scheme;
  const double h = hues[dice.Below(static_cast<std::uint32_t>(hues.size()))];
  std::vector<double> ideal;
  switch (scheme.kind) {
    case HarmonyScheme::Kind::Analogous: ideal = {h, h + 30, h - 30}; break;
    case HarmonyScheme::Kind::Complementary: ideal = {h, h + 180}; break;
    case HarmonyScheme::Kind::Triadic: ideal = {h, h + 120, h + 240}; break;
  }
  for (double want : ideal) {
    double best = hues.front();
    for (double hue : hues)
      if (HueDistance(hue, want) < HueDistance(best, want)) best = hue;
    bool known = false;
    // Exact comparison works because each anchor is a copy of a value in `hues`. Ideals can share
    // a hue: with hues 10 and 200, an analogous scheme from 10 wants 10, 40 and 340, all nearest
    // to 10, and keeps one anchor.
    for (double a : scheme.anchors) known = known || a == best;
    if (!known) scheme.anchors.push_back(best);
  }
  return scheme;
}

bool Fits(const HarmonyScheme& scheme, const DrawableColor& color) {
  if (Neutral(color)) return true;
  const double h = ToOklch(color.base).h;
  for (double a : scheme.anchors)
    if (HueDistance(h, a) <= kBand) return true;
  return false;
}

std::string Draw(const HarmonyScheme& scheme, const std::vector<DrawableColor>& drawable, LookDice& dice) {
  std::vector<const DrawableColor*> neutrals;
  for (const DrawableColor& c : drawable)
    if (Neutral(c)) neutrals.push_back(&c);
  // Drawn even when the list has no neutrals, so the dice move on by this step either way.
  const bool neutral = dice.Below(kNeutralOdds) == 0;
  if ((neutral || scheme.anchors.empty()) && !neutrals.empty())
    return neutrals[dice.Below(static_cast<std::uint32_t>(neutrals.size()))]->id;
  if (scheme.anchors.empty()) return drawable.empty() ? std::string() : drawable[dice.Below(static_cast<std::uint32_t>(drawable.size()))].id;
  const double anchor = scheme.anchors[dice.Below(static_cast<std::uint32_t>(scheme.anchors.size()))];
  std::vector<const DrawableColor*> near;
  for (const DrawableColor& c : drawable)
    if (!Neutral(c) && HueDistance(ToOklch(c.base).h, anchor) <= kBand) near.push_back(&c);
  // An anchor that Pick took from this same list has a colour at distance 0, so `near` can be
  // empty only for a scheme made from other colours.
  return near.empty() ? std::string() : near[dice.Below(static_cast<std::uint32_t>(near.size()))]->id;
}

}  // namespace harmony
}  // namespace plumora
