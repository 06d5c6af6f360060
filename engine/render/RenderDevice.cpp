/*
 * Holds the installed device as a plain pointer and makes textures: render targets that start as
 * only a size, and CPU copies read back through that device.
 */
#include "engine/render/RenderDevice.h"

#include "engine/io/Png.h"

namespace plumora {
namespace {
RenderDevice* gCurrent = nullptr;
}  // namespace

RenderDevice* RenderDevice::Current() { return gCurrent; }
void RenderDevice::SetCurrent(RenderDevice* device) { gCurrent = device; }

TextureRef MakeRenderTexture(int width, int height) {
  auto t = std::make_shared<Texture>();
  t->width = width;
  t->height = height;
  t->renderTarget = true;
  return t;
}

TextureRef ReadPixels(const Texture& renderTarget) {
  auto image = std::make_shared<Image>();
  RenderDevice* d = RenderDevice::Current();
  // The tests run left to right, so a null device is not called. A failed or wrongly sized read is
  // replaced whole by a blank image of the target's size.
  if (!d || !d->ReadPixels(renderTarget, *image) || image->width != renderTarget.width ||
      image->height != renderTarget.height)
    *image = Image::Make(renderTarget.width, renderTarget.height);
  auto t = std::make_shared<Texture>();
  t->width = image->width;
  t->height = image->height;
  t->image = std::move(image);
  return t;
}

std::vector<std::uint8_t> EncodeToPng(const Texture& texture) {
  if (!texture.image) return {};
  return EncodePng(*texture.image);
}

}  // namespace plumora
