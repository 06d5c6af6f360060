/*
 * Turns the palette JSON into an ordered list of palettes and answers lookups on it by name or by
 * identifier. Load reads the whole resource and hands its text to Parse, which checks each field
 * before reading it and gives up at the first fault, so a caller gets either a complete set or one
 * message saying where the fault is. Resolve splits an identifier, finds the palette through Find
 * and then indexes into its colours.
 */
#include "wardrobe/PaletteSet.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <set>

#include "engine/io/BoundedJson.h"

namespace plumora {

namespace {

// Gives 0 to 15 for a digit of either case and -1 for anything else, which ParseHexColor tests
// before it joins two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast matters because std::isspace is undefined for a negative char, which a UTF-8 byte can
// be.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<Color> ParseHexColor(std::string_view text) {
  // The length is tested before text[0], so empty text is refused without reading past its end.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  // Alpha starts at 255, so the seven-character form is opaque: "#ffc2d6" runs the loop three
  // times and fills 255, 194 and 214.
  int bytes[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < (text.size() - 1) / 2; ++i) {
    int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = hi * 16 + lo;
  }
  return Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

Result<PaletteSet> PaletteSet::Parse(std::string_view text) {
  using R = Result<PaletteSet>;
  auto doc = ParseBoundedJson(text);
  if (!doc) return R::Fail(doc.error());
  const auto& root = doc.value();
  if (!root.is_object() || !root.contains("palettes") || !root["palettes"].is_array())
    return R::Fail("\"palettes\" must be a list");
  PaletteSet set;
  std::set<std::string> names;
  for (std::size_t p = 0; p < root["palettes"].size(); ++p) {
    const auto& j = root["palettes"][p];
    std::string where = "palettes[" + std::to_string(p) + "]";
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
      return R::Fail(where + ": needs a name");
    Palette palette;
    palette.name = j["name"].get<std::string>();
    // The name is the text before "+" in an identifier, so it cannot hold one.
    if (palette.name.find('+') != std::string::npos) return R::Fail(where + ": a name cannot contain '+'");
    // Find returns the first match, so a second palette of the same name could never be reached by
    // an identifier.
    if (!names.insert(palette.name).second) return R::Fail(where + ": palette \"" + palette.name + "\" is listed twice");
    if (j.contains("button")) {
      if (!j["button"].is_boolean()) return R::Fail(where + ".button: must be true or false");
      palette.button = j["button"].get<bool>();
    }
    if (!j.contains("colors") || !j["colors"].is_array() || j["colors"].empty())
      return R::Fail(where + ".colors: a palette needs at least one colour");
    for (std::size_t c = 0; c < j["colors"].size(); ++c) {
      const auto& cj = j["colors"][c];
      std::string cw = where + ".colors[" + std::to_string(c) + "]";
      PaletteColor color;
      // Pairs each key with the field it fills, so the four tones share one check; the pointers
      // aim at the local colour, which is copied into the palette once all four are set.
      std::pair<const char*, Color*> tones[] = {
          {"base", &color.base}, {"shade", &color.shade}, {"dark", &color.dark}, {"light", &color.light}};
      for (auto [key, target] : tones) {
        if (!cj.is_object() || !cj.contains(key) || !cj[key].is_string())
          return R::Fail(cw + ": needs the tone \"" + key + "\"");
        auto parsed = ParseHexColor(cj[key].get<std::string>());
        if (!parsed) return R::Fail(cw + "." + key + ": \"" + cj[key].get<std::string>() + "\" is not #rrggbb");
        *target = *parsed;
      }
      palette.colors.push_back(color);
    }
    set.palettes_.push_back(std::move(palette));
  }
  return R::Ok(std::move(set));
}

Result<PaletteSet> PaletteSet::Load(const std::filesystem::path& resources) {
  auto file = resources / kResourceFile;
  std::ifstream in(file, std::ios::binary);
  if (!in) return Result<PaletteSet>::Fail(file.string() + ": cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto set = Parse(text);
  if (!set) return Result<PaletteSet>::Fail(file.string() + ": " + set.error());
  return set;
}

// The pointer aims into this set's own vector, so it must not be kept longer than the set.
const Palette* PaletteSet::Find(std::string_view name) const {
  for (const auto& p : palettes_)
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<std::string> PaletteSet::ButtonNames() const {
  std::vector<std::string> names;
  for (const auto& p : palettes_)
    if (p.button) names.push_back(p.name);
  return names;
}

std::optional<PaletteColor> PaletteSet::Resolve(std::string_view identifier) const {
  auto plus = identifier.find('+');
  if (plus == std::string_view::npos) return std::nullopt;
  const Palette* palette = Find(identifier.substr(0, plus));
  if (!palette) return std::nullopt;
  std::string_view rest = identifier.substr(plus + 1);
  // Without a second "+" find gives npos and substr keeps the whole rest; "2+9" is cut to "2".
  rest = Trim(rest.substr(0, rest.find('+')));
  // A signed decimal: "-1" reads as a number and is then out of range.
  long long index = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
  // from_chars stops at the first character it cannot use, so the end test refuses "3x", while ec
  // refuses a number too large for long long.
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  if (index < 0 || index >= static_cast<long long>(palette->colors.size())) return std::nullopt;
  return palette->colors[static_cast<std::size_t>(index)];
}

}  // namespace plumora
