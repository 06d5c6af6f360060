#pragma once
// Frame-level pointer state for code that reads the pointer directly rather
// than through interface events: the "Mouse X" / "Mouse Y" axes (movement since
// the previous frame in pixels x 0.1), the "Mouse ScrollWheel" axis (wheel
// steps this frame, away from the player positive), the "Pinch" axis (this
// frame's change of the distance between two fingers, in screen diagonals;
// apart positive), the button state and the position; and the text typed
// this frame with its editing keys, for a field that takes text.
// The platform feeds it once per frame; tests set it by hand.
//
// \threadsafety main thread only.

#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace plumora {

class Input {
 public:
  // "Mouse X", "Mouse Y", "Mouse ScrollWheel" or "Pinch"; 0 for any other name.
  static float GetAxis(std::string_view name);
  // Button 0 is the primary button (or a touch).
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Screen pixels, origin top-left, y down.
  static Vec2 mousePosition();
  // What was typed this frame, in order: text (UTF-8, as the system's text
  // input composed it), "\b" for a Backspace press, "\n" for Return.
  static const std::string& TextTyped();
  // A field that takes text says so while it is open: the platform then has
  // the system's text input on (a phone shows its keyboard).
  static void WantText(bool want);
  static bool WantsText();

  // --- fed by the platform ---
  // Starts a frame: what was "this frame" becomes "the previous frame".
  static void BeginFrame();
  static void SetPointer(Vec2 screenPosition);
  static void SetButton(bool down);
  // Adds to this frame's wheel steps and pinch.
  static void AddWheel(float steps);
  static void AddPinch(float distance);
  static void AddText(std::string_view utf8);
  static void AddBackspace();
  static void AddReturn();
  static void Reset();
};

}  // namespace plumora
