/*
 * Works out how large an SVG picture is from its text alone, by scanning the root tag instead of
 * parsing the XML. DeclaredSvgSize skips what stands before the root element, cuts out its tag and
 * reads the attributes through Attribute, Length and Number; RasterSize turns such a size into the
 * one to expect for a requested width or height. The helpers pass views into the caller's text,
 * which must stay alive during the call. What cannot be read becomes an empty optional, not an
 * error.
 */
#include "tools/pack/SvgDeclaredSize.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace plumora::pack {
namespace {

// The text of attribute `name` of the element that starts at `tag`, or nothing.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
  // A match counts when white space stands before the name and "=" follows it: looking for "width"
  // in stroke-width="2" width="10" passes over the first and gives 10.
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    std::size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (startsWord && p < tag.size() && tag[p] == '=') {
      ++p;
      while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
      if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return std::nullopt;
      char quote = tag[p];
      std::size_t end = tag.find(quote, p + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return tag.substr(p + 1, end - p - 1);
    }
    at = p;
  }
  return std::nullopt;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Takes the number off the front of `s`, so the caller finds the unit or the next number in what
// is left: "2em" gives 2 and leaves "em". from_chars also reads "inf" and "nan", hence the finite
// test.
std::optional<double> Number(std::string_view& s) {
  s = Trim(s);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return v;
}

// A length in pixels; nothing for a relative length (%) or one we cannot read.
std::optional<double> Length(std::string_view text) {
  auto v = Number(text);
  if (!v) return std::nullopt;
  std::string_view unit = Trim(text);
  struct Unit {
    std::string_view name;
    double pixels;
  };
  // CSS units at 96 pixels per inch; em and ex as a 16-pixel font.
  static constexpr Unit kUnits[] = {{"", 1},         {"px", 1},          {"in", 96},  {"cm", 96 / 2.54},
                                    {"mm", 96 / 25.4}, {"pt", 96.0 / 72}, {"pc", 16},  {"em", 16},
                                    {"ex", 8}};
  // Names must match exactly, case included: "72pt" gives 96 pixels, while "50%" and "10PX" match
  // no row and give nothing.
  for (const Unit& u : kUnits)
    if (unit == u.name) return *v * u.pixels;
  return std::nullopt;
}

}  // namespace

std::optional<PixelSize> DeclaredSvgSize(std::string_view svg) {
  // The root element: the first element after any declaration, comment,
  // processing instruction or doctype (each of which may mention "<svg").
  std::size_t at = 0;
  for (;;) {
    at = svg.find('<', at);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = svg.substr(at);
    std::string_view close;
    // The comment test has to come before the plain "<!" one, which would match a comment too and
    // end it at the first ">" inside.
    if (rest.starts_with("<!--")) close = "-->";
    else if (rest.starts_with("<?")) close = "?>";
    else if (rest.starts_with("<!")) close = ">";
    if (close.empty()) break;
    std::size_t end = svg.find(close, at + 2);
    if (end == std::string_view::npos) return std::nullopt;
    at = end + close.size();
  }
  {
    char next = at + 4 < svg.size() ? svg[at + 4] : '\0';
    // The character after the name is checked so that a longer name such as "<svgx" is not taken
    // for the root.
    bool isSvg = svg.substr(at, 4) == "<svg" &&
                 (std::isspace(static_cast<unsigned char>(next)) || next == '>' || next == '/');
    if (!isSvg) return std::nullopt;
  }
  std::size_t end = svg.find('>', at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view tag = svg.substr(at, end - at);

  std::optional<double> width, height;
  if (auto w = Attribute(tag, "width")) width = Length(*w);
  if (auto h = Attribute(tag, "height")) height = Length(*h);
  std::optional<PixelSize> box;
  if (auto v = Attribute(tag, "viewBox")) {
    std::string_view rest = *v;
    double values[4];
    bool read = true;
    for (double& value : values) {
      // Numbers may be parted by spaces, a comma or both, so "0 0 200 100" and "0,0,200,100" read
      // the same.
      rest = Trim(rest);
      if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
      auto n = Number(rest);
      if (!n) {
        read = false;
        break;
      }
      value = *n;
    }
    // Both sides must be positive because each serves as a divisor below.
    if (read && values[2] > 0 && values[3] > 0) box = PixelSize{values[2], values[3]};
  }
  if (width && height) return PixelSize{*width, *height};
  if (box) {
    // One side given: the other follows the viewBox's aspect ratio.
    if (width) return PixelSize{*width, *width * box->height / box->width};
    // With viewBox "0 0 200 100" and height="50" the width becomes 50 * 200 / 100 = 100.
    if (height) return PixelSize{*height * box->width / box->height, *height};
    return box;
  }
  return std::nullopt;
}

PixelSize RasterSize(const PixelSize& declared, const SvgSize& asked) {
  // A side of zero or less has no usable aspect ratio and would be divided by below, so the size
  // goes back unchanged.
  if (declared.width <= 0 || declared.height <= 0) return declared;
  const double aspect = declared.width / declared.height;
  if (asked.width > 0 && asked.height > 0) {
    // --keep-aspect-ratio: the largest size of that shape inside the box.
    double scale = std::min(asked.width / declared.width, asked.height / declared.height);
    // A 200 x 100 picture asked for at 100 x 100 has the scale min(0.5, 1) = 0.5 and comes out at
    // 100 x 50.
    return PixelSize{declared.width * scale, declared.height * scale};
  }
  if (asked.width > 0) return PixelSize{static_cast<double>(asked.width), asked.width / aspect};
  if (asked.height > 0) return PixelSize{asked.height * aspect, static_cast<double>(asked.height)};
  return declared;
}

}  // namespace plumora::pack
