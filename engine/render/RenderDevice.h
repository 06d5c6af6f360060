#pragma once
// What game code may ask of the renderer without touching GL: draw a camera
// once, read a render texture's pixels back. The platform installs its GL
// renderer as the current device while its window is open; headless runs have
// none, and then render requests do nothing and read-backs give blank pictures
// of the right size, so game logic runs on unchanged.
//
// \threadsafety main thread only.

#include <cstdint>
#include <vector>

#include "engine/io/Image.h"
#include "engine/ui/Texture.h"

namespace plumora {

class Camera;

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  // Draws the world through `camera` into its target (the window when none).
  virtual void RenderCamera(Camera& camera) = 0;
  // Reads a render texture's pixels (RGBA8, rows top to bottom).
  // \returns false when the texture has never been drawn into.
  virtual bool ReadPixels(const Texture& renderTarget, Image& out) = 0;
  // Whether the last frame left pictures for a later frame's upload (their
  // sprites and images were not drawn yet).
  virtual bool UploadsBehind() const { return false; }
  // Whether uploads are spread over frames at all (a budget is set).
  virtual bool SpreadsUploads() const { return false; }

  // The installed device, or null. The installer keeps it alive while installed.
  static RenderDevice* Current();
  static void SetCurrent(RenderDevice* device);
  // True without a device, or when the device has uploaded everything drawn so far.
  static bool CaughtUp() { return !Current() || !Current()->UploadsBehind(); }
};

// A new render target of the given size (drawn into by a camera).
TextureRef MakeRenderTexture(int width, int height);

// A new texture holding a copy of `renderTarget`'s pixels in a CPU image
// (RGBA8). Without a renderer, or before anything was drawn, the image is
// transparent black.
TextureRef ReadPixels(const Texture& renderTarget);

// PNG bytes of a texture's CPU image; empty when it has none.
std::vector<std::uint8_t> EncodeToPng(const Texture& texture);

}  // namespace plumora
