#pragma once
// Layout groups place their active children in a row, a column or a grid,
// from the top-left corner inward, and can grow their own rectangle to fit
// (the content of a scroll view does). Children are anchored at the group's
// top-left; their size is kept (rows and columns) or set (grid cells, or the
// cross axis when `controlChildCross` is on).
//
// Layout runs in LateUpdate; RebuildLayouts(world) runs every group at once
// (tests and hit testing right after building a list use it).
//
// \threadsafety main thread only.

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace plumora {

class World;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

enum class LayoutKind { Horizontal, Vertical, Grid };

class LayoutGroup : public Component {
 public:
  explicit LayoutGroup(LayoutKind kind = LayoutKind::Vertical) : kind(kind) {}

  LayoutKind kind;
  Padding padding;
  Vec2 spacing{0, 0};          // x between columns, y between rows
  Vec2 cellSize{100, 100};     // grid only
  int columns = 0;             // grid: fixed column count; 0 = as many as fit the width
  bool controlChildCross = false;  // rows: children take the row's height; columns: its width
  bool fitWidth = false;       // grow or shrink the group's own width to its children
  bool fitHeight = false;      // and its height
  bool centerChildren = false; // centre a row (column) that is shorter than the group
  bool runFromStart = false;   // with centerChildren: centre across only; the run starts at the top (left)

  void Rebuild();
  void LateUpdate() override { Rebuild(); }
  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
};

// Runs every layout group of the world, innermost first.
void RebuildLayouts(World& world);

}  // namespace plumora
