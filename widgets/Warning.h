#pragma once
// The game's dialog: a message and one of four button sets (yes/no, retry,
// a plain acknowledgement, continue). It keeps the action of the affirmative
// button and, for questions, of the no button; a press runs the chosen action
// and then closes the dialog, both within the press.
//
// Another call while the dialog is open replaces the message and the actions
// that call sets and shows its button set beside those already shown; nothing
// is queued. An action that opens a dialog before returning therefore sees it
// closed at once: open follow-up dialogs only after a request completes or at
// least at the end of the frame.
//
// Ownership: a component on an always-active object; the panels and the label
// are weak references to its subtree. The scene hides every panel.
// \threadsafety main thread only.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class Warning : public SceneSingleton<Warning> {
 public:
  Handle<Object> warningPanel;  // the dialog's root, holding the message and the button sets
  Handle<Text> description;     // the message
  Handle<Object> ynPanel;       // yes and no buttons
  Action doAction;              // run by yes, retry and continue; may be empty
  Action cancel;                // run by no; may be empty
  Handle<Object> retryPanel;    // one retry button
  Handle<Object> warnPanel;     // one acknowledgement button
  Handle<Object> continuePanel; // one continue button

  // A question. Either action may be empty.
  void CallAskWarning(const std::string& text, Action yes, Action no);
  // After a failure; the retry action re-enters the caller's sequence. Leaves `cancel` alone.
  void CallRetry(const std::string& text, Action retry);
  // A plain notice; leaves both stored actions alone.
  void CallWarning(const std::string& text);
  // A notice before an action. Leaves `cancel` alone.
  void CallContinue(const std::string& text, Action action);

  // The affirmative button: runs doAction when set, then closes.
  void DoAction();
  // The no button: runs cancel when set, then closes.
  void CancelAction();


 private:
  void SetMessage(const std::string& text);
  void CloseAll();
};

}  // namespace plumora
