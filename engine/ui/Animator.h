#pragma once
// Looks driven by named triggers and booleans. Game code only sets and resets
// them; the scene builder gives each animator its clips (show or hide a panel,
// a tab's looks, a cover's fade), each at most 0.5 s long. A trigger with a
// clip is consumed when its clip starts (at the animator's next Update); a
// trigger without one stays set until it is reset, so tests can read it.
//
// \threadsafety main thread only.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace plumora {

struct AnimClip {
  float duration = 0.2f;  // seconds; clamped to 0.5
  // Applies the clip at progress t (0..1) to the animator's object.
  std::function<void(Object& self, float t)> apply;
};

class Animator : public Component {
 public:
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;

  // Clips, given by scene builders.
  void AddTriggerClip(const std::string& trigger, AnimClip clip);
  void AddBoolClip(const std::string& name, bool value, AnimClip clip);

  // The last kHistoryKept calls in order ("set Hover", "reset Normal", "bool
  // Show true"), for tests. Bounded: an animator lives as long as its screen
  // and is driven on every tap.
  std::vector<std::string> history() const { return {history_.begin(), history_.end()}; }
  void ClearHistory() { history_.clear(); }
  static constexpr std::size_t kHistoryKept = 64;
  // The trigger or bool whose clip played last ("" when none).
  const std::string& lastPlayed() const { return lastPlayed_; }
  bool playing() const { return playing_ != nullptr; }

  void Update() override;

  static constexpr float kMaxClipSeconds = 0.5f;

 private:
  void Play(const std::string& name, const AnimClip* clip);
  void Note(std::string call);

  std::set<std::string> triggers_;
  std::vector<std::string> triggerOrder_;
  std::map<std::string, bool> bools_;
  std::map<std::string, AnimClip> triggerClips_;
  std::map<std::pair<std::string, bool>, AnimClip> boolClips_;
  std::deque<std::string> history_;
  std::string lastPlayed_;
  const AnimClip* playing_ = nullptr;
  float playTime_ = 0;
};

}  // namespace plumora
