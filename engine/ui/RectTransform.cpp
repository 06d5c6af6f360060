/*
 * Resolves an element's rectangle from its anchors, pivot and size by climbing the parent chain.
 * GetRect and RectOf call each other until they reach the root, and nothing is cached, so a change
 * to a parent shows in the next call. The placement helpers only write the fields that GetRect
 * reads.
 */
#include "engine/ui/RectTransform.h"

namespace plumora {

Rect RectOf(const Object& object) {
  // An object without a RectTransform counts as the whole canvas, whatever lies above it.
  if (auto* rt = object.GetComponent<RectTransform>()) return rt->GetRect();
  Vec2 canvas = RectTransform::CanvasSize();
  return {0, 0, canvas.x, canvas.y};
}

Rect RectTransform::GetRect() const {
  Rect parent = object().parent() ? RectOf(*object().parent()) : Rect{0, 0, canvasSize_.x, canvasSize_.y};
  float minX = parent.x + parent.width * anchorMin.x;
  float maxX = parent.x + parent.width * anchorMax.x;
  float minY = parent.y + parent.height * anchorMin.y;
  float maxY = parent.y + parent.height * anchorMax.y;
  float w = (maxX - minX) + sizeDelta.x;
  float h = (maxY - minY) + sizeDelta.y;
  // The pivot sits at the anchor reference point plus the anchored position.
  float refX = minX + (maxX - minX) * pivot.x;
  float refY = minY + (maxY - minY) * pivot.y;
  float px = refX + object().localPosition.x;
  float py = refY + object().localPosition.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

Vec2 RectTransform::Size() const {
  Rect r = GetRect();
  return {r.width, r.height};
}

RectTransform& RectTransform::Place(Vec2 anchor, Vec2 size, Vec2 position) {
  anchorMin = anchorMax = pivot = anchor;
  sizeDelta = size;
  SetAnchoredPosition(position);
  return *this;
}

RectTransform& RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  // With left 30 and right 10 in a parent 1000 wide, the width is 1000 - 40 = 960 and the centre
  // moves by 10 to 510, so the element spans 30 to 990.
  sizeDelta = {-(left + right), -(bottom + top)};
  SetAnchoredPosition({(left - right) / 2, (bottom - top) / 2});
  return *this;
}

RectTransform& RectTransform::AlongTop(float height) {
  anchorMin = {0, 1};
  anchorMax = {1, 1};
  // The pivot on the top edge makes a change of height move only the bottom.
  pivot = {0.5f, 1};
  sizeDelta = {0, height};
  SetAnchoredPosition({0, 0});
  return *this;
}

}  // namespace plumora
