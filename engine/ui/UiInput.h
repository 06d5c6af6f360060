#pragma once
// Turns one pointer (mouse and touch alike) into interface events: enter,
// exit, down, up, click, begin drag, drag, end drag, each sent to the topmost
// element under the pointer that takes rays (see PointerEvents.h for how an
// event finds its handler). A press that hits no element goes to the world:
// `onWorldPress`, `onWorldDrag`, `onWorldRelease` (the play scene's camera
// pans with them).
//
// The platform feeds it from window events; tests call it directly with canvas
// positions.
//
// \threadsafety main thread only.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/ui/PointerEvents.h"

namespace plumora {

class UiInput {
 public:
  explicit UiInput(World& world) : world_(world) {}

  // Positions in canvas units.
  void PointerMove(Vec2 position);
  void PointerDown(Vec2 position);
  void PointerUp(Vec2 position);
  // The pointer is gone (a finger lifted): every hovered element gets its exit.
  void PointerLeave();
  // Move, press and release at one place: a tap.
  void Tap(Vec2 position);
  // Press at `from`, move in `steps` steps to `to`, release there.
  void Drag(Vec2 from, Vec2 to, int steps = 8);

  // The topmost element taking rays at the position, or null.
  Object* Raycast(Vec2 position) const;
  // Every element taking rays at the position, topmost first.
  std::vector<Object*> RaycastAll(Vec2 position) const;

  bool pressed() const { return pressed_; }
  // Whether the current press started on an interface element.
  bool pressOnUi() const { return pressOnUi_; }
  Vec2 position() const { return position_; }

  // Distance (canvas units) the pointer must travel before a press becomes a drag.
  float dragThreshold = 12;

  EventOf<const PointerEventData&> onWorldPress;
  EventOf<const PointerEventData&> onWorldDrag;
  EventOf<const PointerEventData&> onWorldRelease;

 private:
  void UpdateHover(Object* hit);

  World& world_;
  PointerEventData data_;
  Vec2 position_;
  bool pressed_ = false;
  bool pressOnUi_ = false;
  std::vector<Handle<Object>> hovered_;  // the hit element and its parents
  Handle<Object> downTarget_;
  Handle<Object> clickTarget_;
  Handle<Object> dragTarget_;
};

// The first object from `start` up through its parents with an active, enabled
// component implementing H, or null.
template <class H>
Object* FindHandlerObject(Object* start) {
  for (Object* o = start; o; o = o->parent()) {
    if (!o->activeInHierarchy()) continue;
    for (Component* c : o->Components())
      if (c->enabled && dynamic_cast<H*>(c)) return o;
  }
  return nullptr;
}

// Calls `fn` on every active, enabled component of `target` implementing H.
template <class H, class F>
void SendToHandlers(Object* target, F&& fn) {
  if (!target) return;
  Handle<Object> alive(target);
  // Handlers run game code, which may add components to the target: walk a copy.
  std::vector<Handle<Component>> handlers;
  for (Component* c : target->Components())
    if (dynamic_cast<H*>(c)) handlers.emplace_back(c);
  for (auto& handle : handlers) {
    if (!alive) return;
    Component* c = handle.get();
    if (c && c->enabled && !c->destroyPending()) fn(*dynamic_cast<H*>(c));
  }
}

}  // namespace plumora
