/*
 * Collects typed characters in one buffer and turns an accepted code into a jump to its stage.
 * Update edits the buffer while the panel is active, and Submit passes it to Enter; a start code
 * goes to Enter directly and leaves the buffer alone.
 */
#include "wardrobe/look/CodeEntry.h"

#include "engine/core/Log.h"
#include "engine/ui/Input.h"
#include "wardrobe/look/ShareCode.h"

namespace plumora {
namespace {

constexpr const char* kHint = "Type or paste a look code";

}  // namespace

void CodeEntry::Open() {
  typed_.clear();
  Show();
  if (Object* p = panel.get()) p->SetActive(true);
  Input::WantText(true);
}

void CodeEntry::Close() {
  if (Object* p = panel.get()) p->SetActive(false);
  Input::WantText(false);
}

void CodeEntry::Submit() { Enter(typed_); }

void CodeEntry::EnterStartCode() {
  const std::string code = share_code::TakeStartCode();
  if (!code.empty()) Enter(code);
}

void CodeEntry::Update() {
  Object* p = panel.get();
  if (!p || !p->activeSelf()) return;
  const std::string& typed = Input::TextTyped();
  if (typed.empty()) return;
  bool submit = false;
  for (char c : typed) {
    if (c == '\b') {
      // A whole UTF-8 character back.
      while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80) typed_.pop_back();
      if (!typed_.empty()) typed_.pop_back();
    } else if (c == '\n') {
      // Only noted here: the rest of this frame's text is still added before the code is entered.
      submit = true;
    } else if (typed_.size() < kMaxTyped) {
      // Anything typed is kept (and refused on Go), up to a length no code has.
      typed_ += c;
    }
  }
  Show();
  if (submit) Submit();
}

void CodeEntry::Enter(const std::string& text) {
  MainMenu* m = menu.get();
  if (!m) return;
  std::vector<std::string> stages;
  for (const Stage& s : m->stageList) stages.push_back(s.name);
  const std::string stage = share_code::Enter(text, stages);
  if (stage.empty()) return;
  for (int i = 0; i < static_cast<int>(m->stageList.size()); ++i)
    if (m->stageList[i].name == stage) {
      Close();
      // GotoStage is given a step, not an index: from stage 1 to stage 4 it gets 3. A negative
      // currentStage counts as -1, so index 0 gets 1.
      if (i != m->currentStage) m->GotoStage(m->currentStage < 0 ? i + 1 : i - m->currentStage);
      m->CallPlay();
      return;
    }
}

void CodeEntry::Show() {
  // Grouping is for display only; typed_ keeps the text as typed.
  if (Text* t = field.get()) t->text = typed_.empty() ? kHint : look_code::Grouped(typed_);
}

}  // namespace plumora
