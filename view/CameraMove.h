#pragma once
// Zoom and pan of the play scene's orthographic camera: the zoom slider (also
// moved by the mouse wheel and by pinching, so it always shows the zoom) sets
// the orthographic size; dragging the stage pans; after every other update
// of the frame the view is kept inside the rectangle of a CameraBounds marker.
//
// A view wider (or taller) than the allowed area is centred on that axis and
// stays there. A drag that begins while one is in progress keeps the one
// drag routine, so the camera never moves faster than the finger.
//
// \threadsafety main thread only.

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/ui/Selectable.h"

namespace plumora {

// The allowed area of the camera's view: the marker's own position is the
// bottom-left corner, `pointa` the top-right one (x and y only).
class CameraBounds : public Component {
 public:
  Vec3 pointa;
};

class CameraMove : public Component {
 public:
  Handle<Slider> slider;        // set in the scene; its value changes call CameraZoom
  Handle<CameraBounds> bounds;  // set in the scene; required for the clamp
  Handle<Camera> cam;           // the camera on the same object, taken in Awake
  Vec3 bl;                      // world position of the view's corners, this frame
  Vec3 tr;
  bool lfxmax = false;  // the previous frame clamped the right edge
  bool lfxmin = false;  // ... the left edge
  bool lfymax = false;  // ... the top edge
  bool lfymin = false;  // ... the bottom edge
  float maxZoom = 10;       // orthographic size at the slider's top
  float minZoom = 0.5f;     // ... at its bottom
  float dragSpeed = -0.06f; // world units per unit of pointer axis (negative: the picture follows the finger)
  bool isDrag = false;

  // Slider steps per wheel step, and per screen diagonal of pinch.
  float wheelStep = 0.05f;
  float pinchSpeed = 1.5f;
  // Where the slider sits when the scene starts, unless startSize is set.
  static constexpr float kStartZoom = 0.7f;
  // World units the view always shows across and up (0: no bound): the
  // slider's bottom is the closest zoom that still shows that much, so the
  // player never zooms into one blurred fragment.
  Vec2 minView{0, 0};
  // The view never grows past the bounds (the stage's background): the
  // slider's top is the farthest zoom at which it still lies inside them,
  // so no empty band shows beside the background on a wide screen.
  bool fitBounds = false;
  // The orthographic size to start at (0: the slider at kStartZoom).
  float startSize = 0;
  // The "+" and "−" buttons: one step of the slider.
  float buttonStep = 0.1f;

  void Awake() override;
  void Start() override;
  void Update() override;      // wheel and pinch
  void LateUpdate() override;  // CameraClamp

  void CameraZoom();
  void ZoomIn();
  void ZoomOut();
  // The orthographic size at the slider's bottom: minZoom, or more when
  // minView needs it.
  float ClosestSize() const;
  // The orthographic size at the slider's top: maxZoom, or less when fitBounds needs it.
  float FarthestSize() const;
  void BeginDrag();
  void EndDrag();
  void CameraClamp();

 private:
  Routine DragRoutine();
  void MoveBy(float dx, float dy);
  RoutineHandle drag_;
  bool warnedNoBounds_ = false;
};

}  // namespace plumora
