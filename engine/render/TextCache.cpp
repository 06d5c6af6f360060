#include "engine/render/TextCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/TextFont.h"

namespace plumora {

TextCache::TextCache(std::shared_ptr<GlReleaseQueue> queue) : queue_(std::move(queue)) {}

TextCache::~TextCache() {
  entries_.clear();
  fonts_.clear();
}

namespace {

std::string FontPath(bool bold) {
  const char* dir = std::getenv("PLUMORA_FONT_DIR");
  return std::string(dir && *dir ? dir : TextCache::kFontDir) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

}  // namespace

TextFont* TextCache::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  std::string path = FontPath(bold);
  std::string error;
  std::unique_ptr<TextFont> font = TextFont::Open(path, pixelSize, error);
  if (!font) {
    if (!reportedMissing_) Log::Error("font " + path + " cannot be opened: " + error);
    reportedMissing_ = true;
    return nullptr;
  }
  return (fonts_[key] = std::move(font)).get();
}

namespace {

// The measuring fonts, apart from any renderer's, so that measuring works
// before and without a renderer; closed at exit.
struct MeasureFonts {
  bool reported = false;
  std::map<std::pair<int, bool>, std::unique_ptr<TextFont>> fonts;
  TextFont* Font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
    std::string error;
    std::unique_ptr<TextFont> font = TextFont::Open(FontPath(bold), px, error);
    if (!font) {
      if (!reported) Log::Error("font " + FontPath(bold) + " cannot be opened: " + error);
      reported = true;
      return nullptr;
    }
    return fonts.emplace(key, std::move(font)).first->second.get();
  }
};

int WidthOf(TextFont* font, const std::string& text) { return font->Width(text); }

// A word wider than the line, cut after each separator of a path or a file
// name ('/', '\\', '_', '-', '.'), the pieces gathered greedily into chunks
// that fit. A word without separators stays whole (a title's long word is
// the label's to shrink, not to break in the middle).
std::vector<std::string> Chunks(TextFont* font, const std::string& word, int wrapPx) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::strchr("/\\_-.", word[i]) && i + 1 < word.size()) {
      pieces.push_back(word.substr(from, i + 1 - from));
      from = i + 1;
    }
  pieces.push_back(word.substr(from));
  std::vector<std::string> chunks;
  for (const std::string& piece : pieces) {
    if (!chunks.empty() && WidthOf(font, chunks.back() + piece) <= wrapPx)
      chunks.back() += piece;
    else
      chunks.push_back(piece);
  }
  return chunks;
}

// Breaks each paragraph at spaces, greedily, and a word wider than the line
// at its separators (Chunks); then a lone word on a paragraph's last line
// takes the previous line's last word with it, unless that line ends inside
// a broken word.
std::vector<std::string> BreakLines(TextFont* font, const std::string& text, int wrapPx) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (wrapPx <= 0 || WidthOf(font, paragraph) <= wrapPx) {  // one line, exactly as written
      lines.push_back(paragraph);
      if (end == std::string::npos) break;
      start = end + 1;
      continue;
    }
    std::vector<std::vector<std::string>> words(1);
    std::vector<bool> continues(1, false);  // the line goes on with the word the line above ended in
    auto place = [&](const std::string& word) {
      auto& line = words.back();
      std::string candidate;
      for (const auto& w : line) candidate += w + " ";
      candidate += word;
      if (!line.empty() && WidthOf(font, candidate) > wrapPx) {
        words.push_back({});
        continues.push_back(false);
      }
      words.back().push_back(word);
    };
    std::size_t at = 0;
    while (at <= paragraph.size()) {
      std::size_t space = paragraph.find(' ', at);
      std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
      if (!word.empty()) {
        std::vector<std::string> chunks = WidthOf(font, word) > wrapPx ? Chunks(font, word, wrapPx)
                                                                       : std::vector<std::string>{word};
        place(chunks[0]);
        for (std::size_t c = 1; c < chunks.size(); ++c) {
          words.push_back({chunks[c]});
          continues.push_back(true);
        }
      }
      if (space == std::string::npos) break;
      at = space + 1;
    }
    std::size_t n = words.size();
    if (n >= 2 && words[n - 1].size() == 1 && words[n - 2].size() >= 2 && !continues[n - 1]) {
      std::string moved = words[n - 2].back();
      if (WidthOf(font, moved + " " + words[n - 1].front()) <= wrapPx) {
        words[n - 2].pop_back();
        words[n - 1].insert(words[n - 1].begin(), moved);
      }
    }
    for (const auto& line : words) {
      std::string joined;
      for (const auto& w : line) joined += (joined.empty() ? "" : " ") + w;
      lines.push_back(joined);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

MeasureFonts& Measuring() {
  static MeasureFonts measuring;
  return measuring;
}

}  // namespace

std::vector<std::string> TextCache::Lines(const std::string& text, float fontSize, bool bold, float wrapWidth) {
  int px = static_cast<int>(std::lround(fontSize));
  MeasureFonts& measuring = Measuring();
  if (text.empty() || px <= 0) return {};
  TextFont* font = measuring.Font(px, bold);
  if (!font) return {};
  return BreakLines(font, text, static_cast<int>(std::max(0.f, wrapWidth)));
}

Vec2 TextCache::Measure(const std::string& text, float fontSize, bool bold, float wrapWidth) {
  MeasureFonts& measuring = Measuring();
  int px = static_cast<int>(std::lround(fontSize));
  if (text.empty() || px <= 0) return {0, 0};
  TextFont* font = measuring.Font(px, bold);
  if (!font) return {0, 0};
  // The size of what the labels draw: the same lines, the same rendering.
  int wrapPx = static_cast<int>(std::max(0.f, wrapWidth));
  std::string lines = wrapPx > 0 ? Joined(BreakLines(font, text, wrapPx)) : text;
  return font->Size(lines);
}

const GlTexture* TextCache::Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align) {
  if (text.empty() || pixelSize <= 0) return nullptr;
  Key key{text, pixelSize, bold, wrapWidth, align};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture.get();
  }
  TextFont* font = Font(pixelSize, bold);
  if (!font) return nullptr;
  // Broken into lines here; the font only draws them (SDL_ttf's own wrapping
  // measures a little differently and would break some lines once more).
  std::string lines = wrapWidth > 0 ? Joined(BreakLines(font, text, wrapWidth)) : text;
  Image image = font->Render(lines, align);
  if (image.Empty()) return nullptr;
  auto& entry = entries_[key];
  entry.texture = UploadImage(image, queue_);
  entry.lastUsed = frame_;
  return entry.texture.get();
}

void TextCache::EndFrame() {
  for (auto it = entries_.begin(); it != entries_.end();)
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  ++frame_;
}

}  // namespace plumora
