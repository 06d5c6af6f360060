#include "engine/render/TextCache.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace plumora {

TextCache::TextCache(std::shared_ptr<GlReleaseQueue> queue) : queue_(std::move(queue)) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) Log::Error(std::string("text rendering unavailable: ") + TTF_GetError());
}

TextCache::~TextCache() {
  entries_.clear();
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

namespace {

std::string FontPath(bool bold) {
  const char* dir = std::getenv("PLUMORA_FONT_DIR");
  return std::string(dir && *dir ? dir : TextCache::kFontDir) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

}  // namespace

_TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  std::string path = FontPath(bold);
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font) {
    if (!reportedMissing_) Log::Error("font " + path + " cannot be opened: " + TTF_GetError());
    reportedMissing_ = true;
    return nullptr;
  }
  fonts_[key] = font;
  return font;
}

namespace {

// The measuring fonts, with their own TTF_Init (SDL_ttf counts them), so that
// measuring works before and without a renderer; closed at exit.
struct MeasureFonts {
  bool ready = TTF_Init() == 0;
  bool reported = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  ~MeasureFonts() {
    for (auto& [key, font] : fonts) TTF_CloseFont(font);
    if (ready) TTF_Quit();
  }
  TTF_Font* Font(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(FontPath(bold).c_str(), px);
    if (!font) {
      if (!reported) Log::Error("font " + FontPath(bold) + " cannot be opened: " + TTF_GetError());
      reported = true;
      return nullptr;
    }
    return fonts.emplace(key, font).first->second;
  }
};

}  // namespace

Vec2 TextCache::Measure(const std::string& text, float fontSize, bool bold, float wrapWidth) {
  static MeasureFonts measuring;
  int px = static_cast<int>(std::lround(fontSize));
  if (text.empty() || px <= 0 || !measuring.ready) return {0, 0};
  TTF_Font* font = measuring.Font(px, bold);
  if (!font) return {0, 0};
  // The size of what the labels draw: the same wrapped rendering.
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(std::max(0.f, wrapWidth)));
  if (!surface) return {0, 0};
  Vec2 size{static_cast<float>(surface->w), static_cast<float>(surface->h)};
  SDL_FreeSurface(surface);
  return size;
}

const GlTexture* TextCache::Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align) {
  if (text.empty() || pixelSize <= 0 || !ttfReady_) return nullptr;
  Key key{text, pixelSize, bold, wrapWidth, align};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture.get();
  }
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return nullptr;
  TTF_SetFontWrappedAlign(font, align < 0 ? TTF_WRAPPED_ALIGN_LEFT
                                          : align > 0 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* surface =
      TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapWidth));
  if (!surface) return nullptr;
  // RGBA32 is SDL's name for bytes R, G, B, A in memory on either endianness.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return nullptr;
  Image image = Image::Make(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.At(0, y), static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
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
