// The web side of TextFont: stb_truetype over the same DejaVu files the
// desktop uses (shipped in the page's files). Sizes follow SDL_ttf's: the
// pixel size is the em, a line is ascent to descent, lines are a line skip
// (ascent - descent + line gap) apart, advances are kerned.
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <vector>

#include "engine/render/TextFont.h"

namespace plumora {
namespace {

// A font file's bytes, read once per path and shared by its sizes.
std::shared_ptr<const std::vector<unsigned char>> FileBytes(const std::string& path) {
  // The map holds its own reference, so a file read once stays in memory for the rest of the
  // program. Failed or empty reads return before the emplace, so a later call tries them again.
  static std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>> files;
  if (auto it = files.find(path); it != files.end()) return it->second;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
  if (bytes->empty()) return nullptr;
  return files.emplace(path, std::move(bytes)).first->second;
}

// The code points of UTF-8 text; a malformed byte stands for itself.
std::vector<int> CodePoints(const std::string& text) {
  std::vector<int> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that can't start a
    // sequence. A sequence cut off by the end of the text is also taken byte by byte, so the loop
    // below never reads past the end.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The shift leaves the lead byte's payload bits, and each further byte adds six. For the bytes
    // C3 A9 the length is 2, C3 & 1F is 3, and 3 * 64 + 41 gives 233, the code point of é.
    int cp = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

// Returns at least one line: empty text gives one empty line, and a trailing newline adds an empty
// line. Impl::Height needs this, since it subtracts one from an unsigned count.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace

struct TextFont::Impl {
  // info points into these bytes without copying them, so they must live as long as it does.
  std::shared_ptr<const std::vector<unsigned char>> file;
  stbtt_fontinfo info{};
  float scale = 1;
  int ascent = 0, descent = 0, lineSkip = 0;  // pixels

  float Advance(const std::vector<int>& cps) const {
    float x = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info, cps[i], &advance, &bearing);
      x += advance * scale;
      if (i + 1 < cps.size()) x += stbtt_GetCodepointKernAdvance(&info, cps[i], cps[i + 1]) * scale;
    }
    return x;
  }
  // The last line counts from ascent to descent, not a full skip. With ascent 10, descent -3 and a
  // skip of 14, two lines take 14 + 13 = 27 pixels.
  int Height(std::size_t lines) const {
    return static_cast<int>(lines - 1) * lineSkip + (ascent - descent);
  }
};

TextFont::TextFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr can delete Impl only where that type is complete.
TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::Open(const std::string& path, int pixelSize, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->file = FileBytes(path);
  if (!impl->file) {
    error = "Couldn't open " + path;
    return nullptr;
  }
  const unsigned char* data = impl->file->data();
  if (pixelSize <= 0 || !stbtt_InitFont(&impl->info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    error = "Couldn't read " + path + " as a font";
    return nullptr;
  }
  // In a font with 2048 units to the em, size 32 gives a scale of 0.015625, so an advance of 1024
  // units is 16 pixels.
  impl->scale = stbtt_ScaleForMappingEmToPixels(&impl->info, static_cast<float>(pixelSize));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
  impl->ascent = static_cast<int>(std::ceil(ascent * impl->scale));
  // Descent is negative below the baseline, so floor rounds it outward as ceil does for ascent:
  // -3.2 becomes -4.
  impl->descent = static_cast<int>(std::floor(descent * impl->scale));
  impl->lineSkip = static_cast<int>(std::ceil((ascent - descent + gap) * impl->scale));
  return std::unique_ptr<TextFont>(new TextFont(std::move(impl)));
}

int TextFont::Width(const std::string& line) {
  return static_cast<int>(std::ceil(impl_->Advance(CodePoints(line))));
}

Vec2 TextFont::Size(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  int width = 0;
  for (const auto& line : lines) width = std::max(width, Width(line));
  return {static_cast<float>(width), static_cast<float>(impl_->Height(lines.size()))};
}

Image TextFont::Render(const std::string& text, int align) {
  std::vector<std::string> lines = SplitLines(text);
  std::vector<std::vector<int>> cps;
  std::vector<int> widths;
  int width = 0;
  for (const auto& line : lines) {
    cps.push_back(CodePoints(line));
    // Rounded as in Width, so the image has the dimensions that Size reports.
    widths.push_back(static_cast<int>(std::ceil(impl_->Advance(cps.back()))));
    width = std::max(width, widths.back());
  }
  const int height = impl_->Height(lines.size());
  // Text made only of empty lines has a height but no width, and gives an empty image.
  if (width <= 0 || height <= 0) return {};
  Image image = Image::Make(width, height);
  for (std::size_t p = 0; p < image.pixels.size(); p += 4) image.pixels[p] = image.pixels[p + 1] = image.pixels[p + 2] = 255;
  const stbtt_fontinfo& info = impl_->info;
  const float scale = impl_->scale;
  std::vector<unsigned char> glyph;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // The integer division starts a centred line on a whole pixel: 11 spare pixels put it at 5.
    float x = align < 0 ? 0.f : align > 0 ? float(width - widths[l]) : float((width - widths[l]) / 2);
    const int baseline = static_cast<int>(l) * impl_->lineSkip + impl_->ascent;
    const auto& line = cps[l];
    for (std::size_t i = 0; i < line.size(); ++i) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      // The pen's fraction goes into the glyph's shape and its whole part into left. At x = 12.25
      // the glyph is drawn shifted by 0.25 and placed from column 12. The box and the bitmap must
      // get the same shift, or their sizes could differ.
      const float shift = x - std::floor(x);
      stbtt_GetCodepointBitmapBoxSubpixel(&info, line[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0) {
        glyph.assign(static_cast<std::size_t>(gw) * gh, 0);
        stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), gw, gh, gw, scale, scale, shift, 0, line[i]);
        const int left = static_cast<int>(std::floor(x)) + x0, top = baseline + y0;
        for (int gy = 0; gy < gh; ++gy) {
          const int y = top + gy;
          if (y < 0 || y >= height) continue;
          for (int gx = 0; gx < gw; ++gx) {
            const int px = left + gx;
            if (px < 0 || px >= width) continue;
            std::uint8_t& alpha = image.At(px, y)[3];
            // Neighbouring glyph boxes can overlap, so the larger coverage wins; plain assignment
            // would let a box's empty corner erase the glyph before it.
            alpha = std::max(alpha, glyph[static_cast<std::size_t>(gy) * gw + gx]);
          }
        }
      }
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info, line[i], &advance, &bearing);
      // The pen must move exactly as in Impl::Advance, or lines would no longer match their
      // measured widths.
      x += advance * scale;
      if (i + 1 < line.size()) x += stbtt_GetCodepointKernAdvance(&info, line[i], line[i + 1]) * scale;
    }
  }
  return image;
}

}  // namespace plumora
