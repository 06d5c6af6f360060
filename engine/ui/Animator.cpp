/*
 * Plays clips on an object in answer to named triggers and bools, one at a time. Setting a trigger
 * only queues it for a later Update, while a changed bool starts its clip at once. Either start
 * replaces the clip that is playing.
 */
#include "engine/ui/Animator.h"

#include <algorithm>

#include "engine/core/World.h"

namespace plumora {

void Animator::Note(std::string call) {
  if (history_.size() >= kHistoryKept) history_.pop_front();
  history_.push_back(std::move(call));
}

void Animator::SetTrigger(const std::string& name) {
  Note("set " + name);
  // A trigger set twice stays in the queue once, at its first place.
  if (triggers_.insert(name).second) triggerOrder_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
  Note("reset " + name);
  triggers_.erase(name);
  std::erase(triggerOrder_, name);
}

void Animator::SetBool(const std::string& name, bool value) {
  Note("bool " + name + (value ? " true" : " false"));
  // The first call counts as a change even for false, which GetBool also reports for an unknown
  // name.
  bool changed = GetBool(name) != value || !bools_.count(name);
  bools_[name] = value;
  if (!changed) return;
  auto it = boolClips_.find({name, value});
  if (it != boolClips_.end()) Play(name, &it->second);
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::AddTriggerClip(const std::string& trigger, AnimClip clip) {
  clip.duration = std::clamp(clip.duration, 0.f, kMaxClipSeconds);
  triggerClips_[trigger] = std::move(clip);
}

void Animator::AddBoolClip(const std::string& name, bool value, AnimClip clip) {
  clip.duration = std::clamp(clip.duration, 0.f, kMaxClipSeconds);
  boolClips_[{name, value}] = std::move(clip);
}

void Animator::Play(const std::string& name, const AnimClip* clip) {
  lastPlayed_ = name;
  playing_ = clip;
  playTime_ = 0;
  // A clip without length jumps straight to its end state, so Update never divides by zero.
  if (clip->duration <= 0) {
    if (clip->apply) clip->apply(object(), 1);
    playing_ = nullptr;
  } else if (clip->apply) {
    clip->apply(object(), 0);
  }
}

void Animator::Update() {
  // The oldest set trigger that has a clip starts it.
  for (auto it = triggerOrder_.begin(); it != triggerOrder_.end(); ++it) {
    auto clip = triggerClips_.find(*it);
    // A trigger without a clip stays set and does not hold up later ones.
    if (clip == triggerClips_.end()) continue;
    std::string name = *it;
    triggers_.erase(name);
    triggerOrder_.erase(it);
    Play(name, &clip->second);
    break;
  }
  if (!playing_) return;
  // A clip begun above advances in this same Update: with a duration of 0.5 and a deltaTime of
  // 0.1, t is 0.2.
  playTime_ += world().time().deltaTime;
  float t = std::min(1.f, playTime_ / playing_->duration);
  if (playing_->apply) playing_->apply(object(), t);
  if (t >= 1) playing_ = nullptr;
}

}  // namespace plumora
