#pragma once
// The play scene's palettes, read from the built-in resource "Palettes.json":
//
//   { "palettes": [
//       { "name": "Rose", "button": true,
//         "colors": [ { "base": "#ffc2d6", "shade": "#e4909f", "dark": "#a4485e", "light": "#fff0f2" }, ... ] },
//       ... ] }
//
// Palettes are listed in palette-button order. Random colours are drawn from
// the buttons' palettes but the last, and from a palette's colours but its
// last, so the order is content: the demo puts "Skin" last and ends every
// palette with its deepest colour. "button": false keeps a palette out of the
// button row (the skin list can still offer it); it defaults to true.
//
// A colour is named by its identifier, palette + "+" + index ("Skin+3"). The
// palette scene components are built from this set; this file only reads it
// and answers questions about identifiers.
//
// Ownership: a plain value; copy it freely. \threadsafety none needed (immutable after Load).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/io/Result.h"

namespace plumora {

// One four-tone colour, in the order the four-tone shader's properties take them.
struct PaletteColor {
  Color base;   // "_BaseColor"
  Color shade;  // "_ShadeColor"
  Color dark;   // "_DarkColor"
  Color light;  // "_LightColor"
};

struct Palette {
  std::string name;    // case-sensitive; the palette's scene object and button are named after it
  bool button = true;  // has a palette button
  std::vector<PaletteColor> colors;
};

class PaletteSet {
 public:
  static constexpr std::string_view kResourceFile = "Palettes.json";  // below the resources folder

  // Reads `<resources>/Palettes.json`. Fails (with a reason) on unreadable
  // JSON, a palette without a name or colours, a repeated name, or a tone
  // that is not "#rrggbb".
  static Result<PaletteSet> Load(const std::filesystem::path& resources);
  static Result<PaletteSet> Parse(std::string_view text);

  // In file (palette-button) order.
  const std::vector<Palette>& palettes() const { return palettes_; }
  const Palette* Find(std::string_view name) const;
  // The names of the palettes with a button, in order.
  std::vector<std::string> ButtonNames() const;

  // The colour an identifier names, or none when the identifier is not valid:
  // it needs a "+", a known palette before it and, after it, a whole number
  // (surrounding spaces and leading zeros allowed) below the palette's size.
  // Pieces after a second "+" are ignored ("Skin+2+9" names Skin+2).
  std::optional<PaletteColor> Resolve(std::string_view identifier) const;
  bool IsValid(std::string_view identifier) const { return Resolve(identifier).has_value(); }

 private:
  std::vector<Palette> palettes_;
};

// "#rrggbb" (or "#rrggbbaa") to a colour; none for anything else.
std::optional<Color> ParseHexColor(std::string_view text);

}  // namespace plumora
