/*
 * Computes where the children of a group go and writes the result into their RectTransforms. A
 * rebuild measures the group's rectangle and its children, places each child from the top-left
 * corner, and last resizes the group if it is set to fit. Since the area is measured before that
 * resize, centring uses the old size until the next run. Nested groups depend on each other's
 * sizes, which is why the order of rebuilding matters.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace plumora {
namespace {

// Inactive children, those about to be destroyed and those without a RectTransform take up no
// slot, so the rest close the gap.
std::vector<RectTransform*> LaidOutChildren(const Object& o) {
  std::vector<RectTransform*> out;
  for (Object* c : o.Children())
    if (c->activeSelf() && !c->destroyPending())
      if (auto* rt = c->GetComponent<RectTransform>()) out.push_back(rt);
  return out;
}

// Places a child whose top-left corner should be at (x, -y) from the group's top-left.
void PlaceTopLeft(RectTransform& rt, float x, float y, Vec2 size) {
  // With both anchors on one point, sizeDelta is the whole size, so a child that was stretched
  // keeps the size passed in.
  rt.anchorMin = rt.anchorMax = {0, 1};
  rt.sizeDelta = size;
  // The anchored position locates the pivot, not the corner. A 100 x 100 child with a centred
  // pivot at x 10, y 20 gets (60, -70).
  rt.SetAnchoredPosition({x + size.x * rt.pivot.x, -y - size.y * (1 - rt.pivot.y)});
}

// Changes sizeDelta by the difference instead of setting it, which also works when the group's
// anchors are split: a group 300 wide that needs 500 gets 200 more, whatever part its anchors
// supply.
void Fit(RectTransform* self, bool w, bool h, float needW, float needH) {
  if (!self) return;
  Rect before = self->GetRect();
  if (w) self->sizeDelta.x += needW - before.width;
  if (h) self->sizeDelta.y += needH - before.height;
}

}  // namespace

void LayoutGroup::Rebuild() {
  auto* self = object().GetComponent<RectTransform>();
  auto children = LaidOutChildren(object());
  Rect area = RectOf(object());
  float innerW = area.width - padding.left - padding.right;
  float innerH = area.height - padding.top - padding.bottom;

  if (kind == LayoutKind::Grid) {
    int cols = columns;
    // The last column has no spacing after it, so one spacing is added to the width first: 320
    // wide with cells of 100 and spacing 10 gives 330 / 110 = 3 columns. At least one column is
    // kept, as cols is a divisor below.
    if (cols <= 0) cols = std::max(1, static_cast<int>(std::floor((innerW + spacing.x) / (cellSize.x + spacing.x))));
    // Rounds up, so 7 children in 3 columns take 3 rows.
    int rows = children.empty() ? 0 : (static_cast<int>(children.size()) + cols - 1) / cols;
    int usedCols = std::min<int>(cols, static_cast<int>(children.size()));
    float rowW = usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing.x;
    float startX = padding.left + (centerChildren ? std::max(0.f, (innerW - rowW) / 2) : 0);
    for (std::size_t i = 0; i < children.size(); ++i) {
      int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
      PlaceTopLeft(*children[i], startX + c * (cellSize.x + spacing.x), padding.top + r * (cellSize.y + spacing.y),
                   cellSize);
    }
    float needW = padding.left + padding.right + rowW;
    float needH = padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    Fit(self, fitWidth, fitHeight, needW, needH);
    return;
  }

  bool row = kind == LayoutKind::Horizontal;
  float total = 0, cross = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Vec2 s = children[i]->Size();
    // Spacing goes between children only: three of 50 with spacing 10 make 170.
    total += (row ? s.x : s.y) + (i ? (row ? spacing.x : spacing.y) : 0);
    cross = std::max(cross, row ? s.y : s.x);
  }
  float along = (row ? padding.left : padding.top);
  // A run longer than the group starts at the padding instead of being pushed out past the near
  // edge.
  if (centerChildren && !runFromStart) along += std::max(0.f, ((row ? innerW : innerH) - total) / 2);
  for (RectTransform* rt : children) {
    Vec2 s = rt->Size();
    if (controlChildCross) (row ? s.y : s.x) = row ? innerH : innerW;
    if (row) {
      float y = padding.top + (centerChildren && !controlChildCross ? (innerH - s.y) / 2 : 0);
      PlaceTopLeft(*rt, along, y, s);
      along += s.x + spacing.x;
    } else {
      float x = padding.left + (centerChildren && !controlChildCross ? (innerW - s.x) / 2 : 0);
      PlaceTopLeft(*rt, x, along, s);
      along += s.y + spacing.y;
    }
  }
  float needW = row ? padding.left + padding.right + total : padding.left + padding.right + cross;
  float needH = row ? padding.top + padding.bottom + cross : padding.top + padding.bottom + total;
  Fit(self, fitWidth, fitHeight, needW, needH);
}

void RebuildLayouts(World& world) {
  // Innermost first so that a group that fits its children is sized before
  // its own parent places it; then once more outermost first for positions.
  std::vector<LayoutGroup*> groups;
  for (Object* root : world.Roots())
    for (LayoutGroup* g : root->GetComponentsInChildren<LayoutGroup>()) groups.push_back(g);
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) (*it)->Rebuild();
  for (LayoutGroup* g : groups) g->Rebuild();
}

}  // namespace plumora
