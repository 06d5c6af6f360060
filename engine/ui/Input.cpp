/*
 * Holds one process-wide pointer and keyboard state that the platform writes and game code reads.
 * BeginFrame has to run before the frame's input is fed: it saves the old position and button as
 * the previous ones and empties the wheel, pinch and text, so calling it afterwards would lose
 * them. Axes and button edges are then worked out on reading, by comparing the current and
 * previous values.
 */
#include "engine/ui/Input.h"

namespace plumora {
namespace {

struct State {
  Vec2 position, previous;
  bool down = false, wasDown = false;
  bool havePrevious = false;
  float wheel = 0, pinch = 0;
  std::string text;
  bool wantText = false;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

float Input::GetAxis(std::string_view name) {
  State& s = S();
  // Until the first BeginFrame there is no earlier position to measure from.
  if (!s.havePrevious && (name == "Mouse X" || name == "Mouse Y")) return 0;
  // Screen y grows downwards; the axis grows upwards, as a player expects.
  if (name == "Mouse X") return (s.position.x - s.previous.x) * 0.1f;
  // Moving up from y 130 to y 100 gives 3.
  if (name == "Mouse Y") return (s.previous.y - s.position.y) * 0.1f;
  if (name == "Mouse ScrollWheel") return s.wheel;
  if (name == "Pinch") return s.pinch;
  return 0;
}

bool Input::GetMouseButton(int button) { return button == 0 && S().down; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && S().down && !S().wasDown; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && !S().down && S().wasDown; }
Vec2 Input::mousePosition() { return S().position; }

void Input::BeginFrame() {
  State& s = S();
  // wantText is left alone here: it lasts until WantText changes it or Reset runs.
  s.previous = s.position;
  s.wasDown = s.down;
  s.havePrevious = true;
  s.wheel = s.pinch = 0;
  s.text.clear();
}

void Input::SetPointer(Vec2 p) { S().position = p; }
void Input::SetButton(bool down) { S().down = down; }
void Input::AddWheel(float steps) { S().wheel += steps; }
void Input::AddPinch(float distance) { S().pinch += distance; }
const std::string& Input::TextTyped() { return S().text; }
void Input::WantText(bool want) { S().wantText = want; }
bool Input::WantsText() { return S().wantText; }
// Control characters never come as text: only the keys below make them.
void Input::AddText(std::string_view utf8) {
  // The unsigned cast keeps the bytes of multi-byte UTF-8 characters, which are negative where
  // char is signed.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20) S().text += c;
}
void Input::AddBackspace() { S().text += '\b'; }
void Input::AddReturn() { S().text += '\n'; }
void Input::Reset() { S() = State{}; }

}  // namespace plumora
