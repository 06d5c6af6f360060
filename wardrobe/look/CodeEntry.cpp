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
  bool changed = false;
  for (int i = 0; i < Input::BackspacesTyped() && !typed_.empty(); ++i) {
    typed_.pop_back();
    changed = true;
  }
  // A code is plain letters: anything else typed is kept (and refused on Go)
  // but the field stops at a length no code has.
  for (char c : Input::TextTyped())
    if (static_cast<unsigned char>(c) >= 0x20 && typed_.size() < kMaxTyped) {
      typed_ += c;
      changed = true;
    }
  if (changed) Show();
  if (Input::ReturnTyped()) Submit();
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
      if (i != m->currentStage) m->GotoStage(m->currentStage < 0 ? i + 1 : i - m->currentStage);
      m->CallPlay();
      return;
    }
}

void CodeEntry::Show() {
  if (Text* t = field.get()) t->text = typed_.empty() ? kHint : look_code::Grouped(typed_);
}

}  // namespace plumora
