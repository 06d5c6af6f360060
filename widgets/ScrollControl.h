#pragma once
// Moves a scrolling list's content step by step, once per frame, while its
// next or previous button is held, and stops by itself when the list's scroll
// bar reaches the end in the direction of travel. The scene binds MoveNext /
// MovePrev to the buttons' press and Stop to their release.
//
// Ownership: a component; every reference is weak. The moving routines belong
// to this component and end with it.
// \threadsafety main thread only.

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Selectable.h"

namespace plumora {

// The spelling is the one the scenes already use.
enum class Direction { Horizental = 0, Vertical = 1 };

class ScrollControl : public Component {
 public:
  Handle<Object> content;   // the list content that moves (required)
  Handle<Scrollbar> bar;    // tells where the list stands, 0..1 (required)
  Direction direction = Direction::Vertical;
  float speed = 0.1f;       // units moved per frame
  bool isMoving = false;
  Handle<Animator> nextBtn;  // the next button's animator, or none
  Handle<Animator> preBtn;   // the previous button's animator, or none

  // Start moving by +speed (next) or -speed (previous) per frame; the first
  // step runs at once. Each press adds a routine of its own.
  void MoveNext();
  void MovePrev();
  // Every running movement ends at its next step; both buttons look inactive.
  void Stop();

 private:
  void Move(float step, Animator* button);
  Routine Moving(float step);
};

}  // namespace plumora
