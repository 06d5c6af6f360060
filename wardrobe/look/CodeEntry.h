#pragma once
// The main menu's code field: EnterCode opens it, the player types or pastes
// a look code (Backspace takes a letter back), and Go (or Return) enters it:
// a refused code says why on the dialog and the field stays open; a code
// that reads starts its stage as a Play press would, and the stage wears the
// code's look once it is built (share_code::Enter, ApplyHeld). The code given
// at start (--look) is entered once the catalogue is listed.
//
// Ownership: a component of the main menu scene; references are weak and set
// in the scene. \threadsafety main thread only.

#include <cstddef>
#include <string>

#include "catalogue/MainMenu.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class CodeEntry : public Component {
 public:
  // Typing stops here: no code is this long.
  static constexpr std::size_t kMaxTyped = 2 * 200;

  Handle<Object> panel;    // hidden until EnterCode
  Handle<Text> field;      // what was typed, or the hint while nothing was
  Handle<MainMenu> menu;

  void Open();
  void Close();
  // Go: enters what was typed.
  void Submit();
  // The catalogue is listed: a code given at start is entered now.
  void EnterStartCode();
  // While open: the text typed this frame, Backspace and Return.
  void Update() override;

  const std::string& typed() const { return typed_; }

 private:
  void Enter(const std::string& text);
  void Show();
  std::string typed_;
};

}  // namespace plumora
