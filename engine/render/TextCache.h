#pragma once
// Text labels rendered by TextFont (DejaVu Sans, regular and bold) into
// textures, white on transparent, so the label's colour tints them. A string
// is rendered once per look (size in pixels, weight, wrap width, alignment)
// and kept while it is drawn; entries unused for a while are dropped.
//
// \threadsafety main thread, context current.

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/render/GlTexture.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class TextFont;

class TextCache {
 public:
  // The fonts' folder; PLUMORA_FONT_DIR overrides it.
  static constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu";

  explicit TextCache(std::shared_ptr<GlReleaseQueue> queue);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The texture of `text` at `pixelSize`, wrapped at `wrapWidth` pixels (0: only
  // at line breaks), lines aligned left (-1), centred (0) or right (1).
  // \returns null for empty text or when the font is missing.
  const GlTexture* Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align);
  // The size `text` takes at `fontSize` (canvas units, measured at one pixel
  // per unit), wrapped at `wrapWidth` (0: only at line breaks), with the
  // fonts the labels are drawn with. Needs no renderer: scene builders size
  // their labels with it, headless or not. Fonts opened for measuring stay
  // open until the program exits.
  // \returns {0, 0} for empty text or when the font is missing.
  // \threadsafety main thread only.
  static Vec2 Measure(const std::string& text, float fontSize, bool bold, float wrapWidth);
  // The lines `text` is drawn in at `fontSize`, wrapped at `wrapWidth` as
  // Measure and Get wrap it: at spaces, as many words per line as fit, except
  // that the last line of a paragraph never holds a single word when the line
  // before it can give it one. A word wider than the line (a path) breaks
  // after its separators ('/', '\\', '_', '-', '.'); one without any stays whole.
  static std::vector<std::string> Lines(const std::string& text, float fontSize, bool bold, float wrapWidth);

  // Ends a frame: entries unused for kKeepFrames frames are dropped.
  void EndFrame();
  std::size_t size() const { return entries_.size(); }

  static constexpr std::uint64_t kKeepFrames = 120;

 private:
  TextFont* Font(int pixelSize, bool bold);
  using Key = std::tuple<std::string, int, bool, int, int>;
  struct Entry {
    std::shared_ptr<GlTexture> texture;
    std::uint64_t lastUsed = 0;
  };
  std::shared_ptr<GlReleaseQueue> queue_;
  std::map<Key, Entry> entries_;
  std::map<std::pair<int, bool>, std::unique_ptr<TextFont>> fonts_;
  std::uint64_t frame_ = 0;
  bool reportedMissing_ = false;
};

}  // namespace plumora
