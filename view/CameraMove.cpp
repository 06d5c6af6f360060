#include "view/CameraMove.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Input.h"

namespace plumora {

void CameraMove::Awake() { cam = object().GetComponent<Camera>(); }

void CameraMove::Start() {
  if (Slider* s = slider.get()) {
    float lo = ClosestSize(), hi = FarthestSize();
    float start = startSize > 0 && hi > lo ? std::clamp((startSize - lo) / (hi - lo), 0.f, 1.f) : kStartZoom;
    s->SetNormalizedValue(start);
  }
  CameraZoom();
}

float CameraMove::ClosestSize() const {
  Camera* c = cam.get();
  float lo = minZoom;
  if (!c || c->orthographicSize <= 0) return lo;
  // The view's half extents grow in proportion to the size.
  const float perW = c->HalfWidth() / c->orthographicSize, perH = c->HalfHeight() / c->orthographicSize;
  if (minView.x > 0 && perW > 0) lo = std::max(lo, minView.x / (2 * perW));
  if (minView.y > 0 && perH > 0) lo = std::max(lo, minView.y / (2 * perH));
  return std::min(lo, maxZoom);
}

float CameraMove::FarthestSize() const {
  Camera* c = cam.get();
  CameraBounds* b = bounds.get();
  float hi = maxZoom;
  if (fitBounds && c && b && c->orthographicSize > 0) {
    const float perW = c->HalfWidth() / c->orthographicSize, perH = c->HalfHeight() / c->orthographicSize;
    const Vec3 lo = b->object().Position();
    if (perW > 0) hi = std::min(hi, (b->pointa.x - lo.x) / (2 * perW));
    if (perH > 0) hi = std::min(hi, (b->pointa.y - lo.y) / (2 * perH));
  }
  return std::max(hi, ClosestSize());
}

void CameraMove::CameraZoom() {
  Camera* c = cam.get();
  Slider* s = slider.get();
  if (!c || !s) return;
  float lo = ClosestSize();
  c->orthographicSize = lo + (FarthestSize() - lo) * s->value();
}

void CameraMove::ZoomIn() {
  if (Slider* s = slider.get()) s->SetNormalizedValue(std::clamp(s->normalizedValue() - buttonStep, 0.f, 1.f));
}

void CameraMove::ZoomOut() {
  if (Slider* s = slider.get()) s->SetNormalizedValue(std::clamp(s->normalizedValue() + buttonStep, 0.f, 1.f));
}

void CameraMove::Update() {
  Slider* s = slider.get();
  if (!s) return;
  // Wheel away and fingers apart zoom in: a smaller size, the slider down.
  float in = Input::GetAxis("Mouse ScrollWheel") * wheelStep + Input::GetAxis("Pinch") * pinchSpeed;
  if (in != 0) s->SetNormalizedValue(std::clamp(s->normalizedValue() - in, 0.f, 1.f));
}

void CameraMove::BeginDrag() {
  isDrag = true;
  // A second begin without an end (a lost end event, a second finger) must
  // not start a second routine: two would move the camera twice a frame.
  if (!IsRoutineRunning(drag_)) drag_ = StartRoutine(DragRoutine());
}

void CameraMove::EndDrag() { isDrag = false; }

Routine CameraMove::DragRoutine() {
  while (isDrag) {
    MoveBy(Input::GetAxis("Mouse X") * dragSpeed, Input::GetAxis("Mouse Y") * dragSpeed);
    co_await NextFrame();
  }
}

void CameraMove::MoveBy(float dx, float dy) {
  object().localPosition.x += dx;
  object().localPosition.y += dy;
}

void CameraMove::LateUpdate() { CameraClamp(); }

void CameraMove::CameraClamp() {
  Camera* c = cam.get();
  CameraBounds* b = bounds.get();
  if (!c) return;
  if (!b) {
    if (!warnedNoBounds_) Log::Error("CameraMove has no bounds: the camera is not limited");
    warnedNoBounds_ = true;
    return;
  }
  Vec3 p = object().Position();
  float w = static_cast<float>(c->pixelWidth()), h = static_cast<float>(c->pixelHeight());
  tr = c->ScreenToWorldPoint({w, h, -p.z});
  bl = c->ScreenToWorldPoint({0, 0, -p.z});
  Vec3 lo = b->object().Position();
  const float minX = lo.x, minY = lo.y, maxX = b->pointa.x, maxY = b->pointa.y;

  bool xmax = false, xmin = false, ymax = false, ymin = false;
  float dx = 0, dy = 0;
  // Wider than the area: both edges are out, whatever the position. Centred
  // it stays still (clamping each edge in turn would swing it about the
  // centre every other frame).
  if (tr.x - bl.x > maxX - minX) {
    dx = (minX + maxX) / 2 - p.x;
  } else {
    if (tr.x > maxX && !lfxmin) dx -= tr.x - maxX, xmax = true;
    if (bl.x < minX && !lfxmax) dx += minX - bl.x, xmin = true;
  }
  if (tr.y - bl.y > maxY - minY) {
    dy = (minY + maxY) / 2 - p.y;
  } else {
    if (tr.y > maxY && !lfymin) dy -= tr.y - maxY, ymax = true;
    if (bl.y < minY && !lfymax) dy += minY - bl.y, ymin = true;
  }
  if (dx != 0 || dy != 0) MoveBy(dx, dy);
  lfxmax = xmax;
  lfymax = ymax;
  lfxmin = xmin;
  lfymin = ymin;
}

}  // namespace plumora
