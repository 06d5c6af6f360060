#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"

namespace plumora {

Rect Camera::WindowRect() const {
  Rect v = Screen::viewport();
  // Rounded edges, so that neighbouring parts share their border pixels.
  float x0 = std::round(v.x + rect.x * v.width), x1 = std::round(v.x + (rect.x + rect.width) * v.width);
  float top = std::round(v.y + (1 - rect.y - rect.height) * v.height), bottom = std::round(v.y + (1 - rect.y) * v.height);
  return {x0, top, x1 - x0, bottom - top};
}

int Camera::pixelWidth() const {
  if (targetTexture) return targetTexture->width;
  return static_cast<int>(WindowRect().width);
}

int Camera::pixelHeight() const {
  if (targetTexture) return targetTexture->height;
  return static_cast<int>(WindowRect().height);
}

float Camera::HalfHeight() const {
  if (targetTexture) return orthographicSize;
  // The height a tall screen adds goes to the view (panels keep their sizes),
  // so the world keeps its scale and the view its width.
  const float canvasHeight = RectTransform::CanvasSize().y;
  const float view = rect.height * canvasHeight;
  // A canvas lower than the reference (a landscape scene's) leaves the
  // size as it is: the view is the whole height there.
  const float reference = view - std::max(0.f, canvasHeight - RectTransform::kReferenceSize.y);
  return reference > 0 ? orthographicSize * view / reference : orthographicSize;
}

float Camera::aspect() const {
  int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / h : 1.f;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Vec3 c = object().Position();
  float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  float halfH = HalfHeight(), halfW = HalfWidth();
  float x = c.x + (w > 0 ? (screen.x / w * 2 - 1) * halfW : 0);
  float y = c.y + (h > 0 ? (screen.y / h * 2 - 1) * halfH : 0);
  return {x, y, c.z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 c = object().Position();
  float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  float halfH = HalfHeight(), halfW = HalfWidth();
  float x = halfW != 0 ? ((world.x - c.x) / halfW + 1) / 2 * w : 0;
  float y = halfH != 0 ? ((world.y - c.y) / halfH + 1) / 2 * h : 0;
  return {x, y, world.z - c.z};
}

Vec2 Camera::WindowToScreenPoint(Vec2 window) const {
  Rect v = WindowRect();
  return {window.x - v.x, v.y + v.height - window.y};
}

Rect Camera::ViewRect() const {
  Vec3 c = object().Position();
  float halfW = HalfWidth();
  float halfH = HalfHeight();
  return {c.x - halfW, c.y - halfH, 2 * halfW, 2 * halfH};
}

void Camera::Render() {
  if (RenderDevice* d = RenderDevice::Current()) d->RenderCamera(*this);
}

void Camera::OnAttach() { world().Track(this); }

Camera* Camera::Main(World& world) {
  std::vector<Camera*> cameras;
  world.CollectTracked(cameras);
  Camera* best = nullptr;
  for (Camera* c : cameras)
    if (c->enabled && !c->targetTexture && (!best || c->depth < best->depth)) best = c;
  return best;
}

}  // namespace plumora
