#pragma once
// One typeface at one pixel size: measures lines of UTF-8 text and draws
// them white on transparent (coverage in alpha), so a label's colour tints
// them. TextCache's one way to fonts. The desktop build draws with SDL2_ttf
// (TextFontTtf.cpp); the web build with stb_truetype (web/render/TextFontStb.cpp).
//
// Ownership: the caller owns each font. \threadsafety one thread at a time.

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/io/Image.h"

namespace plumora {

class TextFont {
 public:
  // \returns null, with `error` saying why, when `path` cannot be opened as a font.
  static std::unique_ptr<TextFont> Open(const std::string& path, int pixelSize, std::string& error);
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  // The advance of one line, in pixels (0 when it cannot be measured).
  int Width(const std::string& line);
  // `text` split at line breaks, each line aligned left (-1), centred (0) or
  // right (1) within the widest. \returns an empty image when it fails.
  Image Render(const std::string& text, int align);
  // The size of the image Render gives for `text` ({0, 0} when it fails).
  Vec2 Size(const std::string& text);

  struct Impl;

 private:
  explicit TextFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plumora
