#pragma once
// The share code in the game (the format is LookCode.h): the Code button's
// code of the shown stage, a code entered in the main menu or given at
// start, held while its stage is started, and put on the stage once it is
// built, as one undo step.
//
// A refused code gives its message on the dialog and in the log and
// changes nothing. A held code lives in this process only; it is dropped
// once applied, and a newer one replaces it.
// \threadsafety main thread only.

#include <string>
#include <vector>

#include "wardrobe/look/LookCode.h"

namespace plumora {

class ColorControl;
class LookStore;

namespace share_code {

// The stage's menu as the views described it, and the palettes of `colors`.
look_code::Layout StageLayout(const LookStore& store, const ColorControl* colors);
// The shown stage's code; "" while no stage is built.
std::string CodeOfShownStage();
// The Code button: the log writes "Look code: <code>"; the dialog shows it
// and offers it to the share sheet (a text file "look-code.txt").
void ShowCode();

// The stage a code entered now is for: "" when it is refused (told on the
// dialog and in the log). Otherwise the code is held for that stage.
std::string Enter(const std::string& text, const std::vector<std::string>& stages);
// Put on the current stage once it is built: the held code of that stage.
// True when a look was put on.
bool ApplyHeld();
bool Holding();

// The code given at start (--look), taken once by the main menu.
void SetStartCode(std::string text);
std::string TakeStartCode();

}  // namespace share_code
}  // namespace plumora
