#include "widgets/Warning.h"

#include "engine/core/Log.h"
#include "widgets/FitToText.h"

namespace plumora {

namespace {
void Show(const Handle<Object>& panel, bool shown) {
  if (Object* o = panel.get()) o->SetActive(shown);
}
}  // namespace

void Warning::SetMessage(const std::string& text) {
  Text* label = description.get();
  if (!label) return;
  // A dialog sized to its message refits with each new one.
  if (auto* fit = label->object().GetComponent<FitToText>())
    fit->SetText(text);
  else
    label->text = text;
}

void Warning::CallAskWarning(const std::string& text, Action yes, Action no) {
  Log::Info("CallAsk");
  SetMessage(text);
  doAction = std::move(yes);
  cancel = std::move(no);
  Show(warningPanel, true);
  Show(ynPanel, true);
}

void Warning::CallRetry(const std::string& text, Action retry) {
  Log::Info("CallRetry");
  SetMessage(text);
  doAction = std::move(retry);
  Show(warningPanel, true);
  Show(retryPanel, true);
}

void Warning::CallWarning(const std::string& text) {
  Log::Info("CallWarn");
  SetMessage(text);
  Show(warningPanel, true);
  Show(warnPanel, true);
}

void Warning::CallContinue(const std::string& text, Action action) {
  Log::Info("Continue");
  SetMessage(text);
  doAction = std::move(action);
  Show(warningPanel, true);
  Show(continuePanel, true);
}

// The stored action runs from a copy: it may open a dialog itself, which
// replaces the stored action while the old one is still running.
void Warning::DoAction() {
  Log::Info("CallDoAction");
  if (doAction) {
    Log::Info("DoAction");
    Action run = doAction;
    run();
  }
  CloseAll();
}

void Warning::CancelAction() {
  Log::Info("CallCancelAction");
  if (cancel) {
    Log::Info("cancelAction");
    Action run = cancel;
    run();
  }
  CloseAll();
}

void Warning::CloseAll() {
  Log::Info("CallClose");
  cancel = nullptr;
  doAction = nullptr;
  SetMessage("");
  Show(warningPanel, false);
  Show(ynPanel, false);
  Show(retryPanel, false);
  Show(warnPanel, false);
  Show(continuePanel, false);
}

}  // namespace plumora
