/*
 * Converts colour lists between saved text and separate identifiers, and fits a saved list to an
 * item's layers.
 */
#include "wardrobe/ColorList.h"

#include "wardrobe/ColorControl.h"

namespace plumora {

std::string JoinColors(const std::vector<std::string>& colors) {
  std::string text;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    if (i) text += ',';
    text += colors[i];
  }
  return text;
}

std::vector<std::string> SplitColors(const std::string& text) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    // With no comma left, the count runs past the end and substr cuts it to the rest. "A+0,,B+1"
    // gives three pieces, the middle one empty.
    pieces.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

std::vector<std::string> ColorsForLayers(const std::string& saved, std::size_t layerCount) {
  ColorControl* colors = ColorControl::Get();
  // Without the palette service the colours are empty texts, but the result still has layerCount
  // entries.
  auto random = [colors] { return colors ? colors->RandomColor() : std::string(); };
  std::vector<std::string> pieces = SplitColors(saved);
  std::vector<std::string> worn(layerCount);
  for (std::size_t i = 0; i < layerCount; ++i)
    worn[i] = i < pieces.size() && colors && colors->CheckColorID(pieces[i]) ? pieces[i] : random();
  return worn;
}

}  // namespace plumora
