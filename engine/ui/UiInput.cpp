/*
 * Hit-tests the canvases and turns pointer positions into handler calls. PointerMove refreshes the
 * position and the hover chain, PointerDown fixes the press targets that later moves and the
 * release use, and PointerUp delivers up, click and end drag before clearing them. The same
 * record, data_, goes to each handler, so its fields must be set before the send. Targets are kept
 * as handles because a handler runs game code that may destroy them.
 */
#include "engine/ui/UiInput.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace plumora {
namespace {

struct Hit {
  int canvasOrder;
  std::size_t sequence;
  Object* object;
};

// Walks depth first, parent before children. An inactive object or a group that blocks no rays
// drops its whole subtree. clipped is passed by value, so a mask that misses the point affects
// only itself and its descendants.
void Collect(Object* o, Vec2 p, bool clipped, std::vector<Hit>& hits, int order, std::size_t& seq) {
  if (!o->activeSelf() || o->destroyPending()) return;
  if (auto* group = o->GetComponent<CanvasGroup>(); group && !group->blocksRaycasts) return;
  if (o->GetComponent<RectMask>() && !RectOf(*o).Contains(p)) clipped = true;
  if (!clipped) {
    for (Component* c : o->Components()) {
      auto* g = dynamic_cast<Graphic*>(c);
      if (g && g->enabled && g->raycastTarget && RectOf(*o).Contains(p)) {
        // One hit per object, however many of its graphics take rays.
        hits.push_back({order, seq, o});
        break;
      }
    }
  }
  // Counts objects, hit or not: a parent gets 0, its first child 1, that child's child 2 and the
  // second child 3, which therefore ranks topmost.
  ++seq;
  for (Object* ch : o->Children()) Collect(ch, p, clipped, hits, order, seq);
}

}  // namespace

std::vector<Object*> UiInput::RaycastAll(Vec2 p) const {
  std::vector<Hit> hits;
  std::size_t seq = 0;
  std::vector<Canvas*> canvases;
  Canvas::CollectTopLevel(world_, canvases);
  // seq runs on across canvases, so of two with equal sortOrder the later in the list wins.
  for (Canvas* canvas : canvases) Collect(&canvas->object(), p, false, hits, canvas->sortOrder, seq);
  // Topmost first: the highest canvas order, then the latest drawn.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.canvasOrder != b.canvasOrder) return a.canvasOrder > b.canvasOrder;
    return a.sequence > b.sequence;
  });
  std::vector<Object*> out;
  for (auto& h : hits) out.push_back(h.object);
  return out;
}

Object* UiInput::Raycast(Vec2 p) const {
  auto all = RaycastAll(p);
  return all.empty() ? nullptr : all.front();
}

// Only the difference between the two chains is notified: moving from one button to its sibling
// exits the first and enters the second, while their shared parents hear nothing. A null hit gives
// an empty chain and exits everything.
void UiInput::UpdateHover(Object* hit) {
  std::vector<Handle<Object>> chain;
  for (Object* o = hit; o; o = o->parent()) chain.emplace_back(o);
  auto contains = [](const std::vector<Handle<Object>>& list, const Handle<Object>& h) {
    return std::find(list.begin(), list.end(), h) != list.end();
  };
  data_.pointerEnter = Handle<Object>(hit);
  // Exits from the innermost outwards, then enters from the outermost inwards.
  for (auto& old : hovered_)
    if (!contains(chain, old))
      if (Object* o = old.get()) SendToHandlers<PointerExitHandler>(o, [&](auto& h) { h.OnPointerExit(data_); });
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!contains(hovered_, *it))
      if (Object* o = it->get()) SendToHandlers<PointerEnterHandler>(o, [&](auto& h) { h.OnPointerEnter(data_); });
  // Replaced last, since both loops compare against the old chain.
  hovered_ = std::move(chain);
}

void UiInput::PointerMove(Vec2 p) {
  // Must be taken before position_ is overwritten.
  data_.delta = p - position_;
  data_.position = p;
  position_ = p;
  UpdateHover(Raycast(p));
  if (!pressed_) return;
  // World drags have no threshold: each move during the press is reported.
  if (!pressOnUi_) {
    onWorldDrag.Invoke(data_);
    return;
  }
  if (!data_.dragging && dragTarget_) {
    Vec2 d = p - data_.pressPosition;
    // Measured from the press point, not the last move. With a threshold of 12, an offset of (6,
    // 8) is 10 and waits; (9, 12) is 15 and starts the drag, and the same move also sends the
    // first OnDrag.
    if (std::hypot(d.x, d.y) >= dragThreshold) {
      data_.dragging = true;
      SendToHandlers<BeginDragHandler>(dragTarget_.get(), [&](auto& h) { h.OnBeginDrag(data_); });
    }
  }
  if (data_.dragging)
    if (Object* t = dragTarget_.get()) SendToHandlers<DragHandler>(t, [&](auto& h) { h.OnDrag(data_); });
}

void UiInput::PointerLeave() { UpdateHover(nullptr); }

void UiInput::PointerDown(Vec2 p) {
  // Brings the hover up to date first when the press lands somewhere new, as a touch does.
  if (p.x != position_.x || p.y != position_.y) PointerMove(p);
  pressed_ = true;
  data_.position = p;
  data_.delta = {0, 0};
  data_.pressPosition = p;
  data_.dragging = false;
  Object* hit = Raycast(p);
  UpdateHover(hit);
  pressOnUi_ = hit != nullptr;
  if (!hit) {
    downTarget_ = clickTarget_ = dragTarget_ = nullptr;
    onWorldPress.Invoke(data_);
    return;
  }
  downTarget_ = Handle<Object>(FindHandlerObject<PointerDownHandler>(hit));
  clickTarget_ = Handle<Object>(FindHandlerObject<PointerClickHandler>(hit));
  Object* drag = FindHandlerObject<DragHandler>(hit);
  if (!drag) drag = FindHandlerObject<BeginDragHandler>(hit);
  dragTarget_ = Handle<Object>(drag);
  data_.pointerPress = downTarget_ ? downTarget_ : clickTarget_;
  if (Object* t = downTarget_.get()) SendToHandlers<PointerDownHandler>(t, [&](auto& h) { h.OnPointerDown(data_); });
}

void UiInput::PointerUp(Vec2 p) {
  if (!pressed_) return;
  // Runs while pressed_ is still true, so the final stretch can still start or continue a drag.
  if (p.x != position_.x || p.y != position_.y) PointerMove(p);
  pressed_ = false;
  data_.position = p;
  if (!pressOnUi_) {
    onWorldRelease.Invoke(data_);
    return;
  }
  if (Object* t = downTarget_.get()) SendToHandlers<PointerUpHandler>(t, [&](auto& h) { h.OnPointerUp(data_); });
  Object* hit = Raycast(p);
  // The release may hit a different child, as long as its nearest click handler is the object
  // pressed. A drag cancels the click.
  if (!data_.dragging && clickTarget_ && FindHandlerObject<PointerClickHandler>(hit) == clickTarget_.get())
    SendToHandlers<PointerClickHandler>(clickTarget_.get(), [&](auto& h) { h.OnPointerClick(data_); });
  if (data_.dragging)
    if (Object* t = dragTarget_.get()) SendToHandlers<EndDragHandler>(t, [&](auto& h) { h.OnEndDrag(data_); });
  data_.dragging = false;
  downTarget_ = clickTarget_ = dragTarget_ = nullptr;
  data_.pointerPress = nullptr;
  pressOnUi_ = false;
}

void UiInput::Tap(Vec2 p) {
  PointerMove(p);
  PointerDown(p);
  PointerUp(p);
}

void UiInput::Drag(Vec2 from, Vec2 to, int steps) {
  PointerMove(from);
  PointerDown(from);
  for (int i = 1; i <= steps; ++i) {
    // Steps of 8 give 1/8, 2/8 up to 1; with none, PointerUp makes the whole move.
    float t = static_cast<float>(i) / steps;
    PointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  PointerUp(to);
}

}  // namespace plumora
