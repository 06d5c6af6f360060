// The desktop side of TextFont: SDL2_ttf, blended (anti-aliased) rendering.
#include <SDL2/SDL_ttf.h>

#include <cstring>

#include "engine/render/TextFont.h"

namespace plumora {

// Each font holds one TTF_Init of its own (SDL_ttf counts them), so fonts work
// before, without and after any renderer.
struct TextFont::Impl {
  TTF_Font* font = nullptr;
  ~Impl() {
    if (font) TTF_CloseFont(font);
    TTF_Quit();
  }
};

TextFont::TextFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::Open(const std::string& path, int pixelSize, std::string& error) {
  if (TTF_Init() != 0) {
    error = std::string("text rendering unavailable: ") + TTF_GetError();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!impl->font) {
    error = TTF_GetError();
    return nullptr;
  }
  return std::unique_ptr<TextFont>(new TextFont(std::move(impl)));
}

int TextFont::Width(const std::string& line) {
  int w = 0, h = 0;
  return TTF_SizeUTF8(impl_->font, line.c_str(), &w, &h) == 0 ? w : 0;
}

Image TextFont::Render(const std::string& text, int align) {
  TTF_SetFontWrappedAlign(impl_->font, align < 0   ? TTF_WRAPPED_ALIGN_LEFT
                                       : align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                                   : TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(impl_->font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (!surface) return {};
  // RGBA32 is SDL's name for bytes R, G, B, A in memory on either endianness.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return {};
  Image image = Image::Make(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image.At(0, y), static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

Vec2 TextFont::Size(const std::string& text) {
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(impl_->font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (!surface) return {0, 0};
  Vec2 size{static_cast<float>(surface->w), static_cast<float>(surface->h)};
  SDL_FreeSurface(surface);
  return size;
}

}  // namespace plumora
