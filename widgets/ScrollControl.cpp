#include "widgets/ScrollControl.h"

#include "engine/core/Log.h"

namespace plumora {

void ScrollControl::MoveNext() { Move(speed, nextBtn.get()); }

void ScrollControl::MovePrev() { Move(-speed, preBtn.get()); }

void ScrollControl::Move(float step, Animator* button) {
  isMoving = true;
  Handle<Animator> look(button);
  StartRoutine(Moving(step));
  // The first step may already have hit the end and called Stop; the press
  // still shows its button active, as the player is holding it.
  if (Animator* a = look.get()) {
    a->SetTrigger("Active");
    a->ResetTrigger("InActive");
  }
}

void ScrollControl::Stop() {
  isMoving = false;
  for (Animator* a : {nextBtn.get(), preBtn.get()}) {
    if (!a) continue;
    a->ResetTrigger("Active");
    a->SetTrigger("InActive");
  }
}

Routine ScrollControl::Moving(float step) {
  while (isMoving) {
    Object* moved = content.get();
    Scrollbar* scroll = bar.get();
    if (!moved || !scroll) {
      Log::Error("ScrollControl needs its content and its scroll bar");
      isMoving = false;
      co_return;
    }
    // The end is judged on the bar's value before this step, so the step
    // that reaches it still moves the content once.
    float v = scroll->value();
    if (direction == Direction::Vertical) {
      if ((step < 0 && v >= 1) || (step > 0 && v <= 0)) Stop();
      moved->localPosition.y += step;
    } else {
      if ((step > 0 && v >= 1) || (step < 0 && v <= 0)) Stop();
      moved->localPosition.x -= step;
    }
    co_await NextFrame();
  }
}

}  // namespace plumora
