#pragma once
// An orthographic camera looking along increasing z from its object's
// position. `orthographicSize` is half the view's height in world units on a
// 9 : 16 screen (see HalfHeight); the width follows from the pixel aspect.
// Without a target texture the camera draws into the whole window (Screen::viewport),
// cameras in ascending `depth`; with one it draws into that texture every
// frame while active and enabled, and Render() draws it once on demand (a
// capture camera that is otherwise disabled).
//
// A window camera may draw in a part of that rectangle only (`rect`, as
// fractions of it): its view, its pixel size and its screen points are then
// those of the part.
//
// Screen points here follow the camera's own pixels: origin at the lower-left
// of its view, y up, (pixelWidth, pixelHeight) at the upper-right. (The
// pointer's Input::mousePosition is window pixels, top-left, y down: use
// WindowToScreenPoint to convert.)
//
// \threadsafety main thread only.

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Texture.h"

namespace plumora {

class Camera : public Component {
 public:
  float orthographicSize = 5;
  Color backgroundColor{0.19f, 0.19f, 0.22f, 1};
  bool clearBackground = true;  // false: draws over what is there
  float depth = 0;              // screen cameras draw in ascending depth
  // Draw into this texture (made with renderTarget = true) instead of the window.
  TextureRef targetTexture;
  // Without a target texture: the part of the canvas rectangle drawn in, as
  // fractions of it, lower-left origin, y up; the whole of it by default.
  Rect rect{0, 0, 1, 1};

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  // Half the view in world units. orthographicSize holds on a 9 : 16 screen.
  // A window camera on a taller screen is given all the height the canvas
  // grew by (the panels around it keep their sizes) and shows that much more
  // world at the same scale; on a wider one it shows more width. A
  // render-texture camera keeps orthographicSize.
  float HalfHeight() const;
  float HalfWidth() const { return HalfHeight() * aspect(); }

  // Camera pixels (see above) to the world; z of the result is the camera's z + screen.z.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // Window pixels (top-left, y down, as Input::mousePosition) to this camera's
  // screen points; only meaningful for a camera drawing to the window.
  Vec2 WindowToScreenPoint(Vec2 window) const;
  // The part of the window drawn in, in drawable pixels, origin top-left, y
  // down (the canvas rectangle narrowed to `rect`); for window cameras.
  Rect WindowRect() const;
  // The view's rectangle in world units.
  Rect ViewRect() const;

  // Draws the camera now into its target texture (or the window); nothing
  // happens when no renderer is attached (headless).
  void Render();

  // The active, enabled camera with no target texture and the lowest depth
  // (the first in hierarchy order among equals), or null.
  static Camera* Main(World& world);

  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
  void OnAttach() override;
};

}  // namespace plumora
