/*
 * Tests read call order here: every override appends the component's tag and the call's name to
 * one Journal, so recorders given the same pointer produce a single interleaved list.
 */
#pragma once
// A component that writes every life-cycle call into a shared journal.

#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace plumora::testing {

struct Journal {
  std::vector<std::string> lines;
  void Add(std::string s) { lines.push_back(std::move(s)); }
};

class Recorder : public Component {
 public:
  Recorder(Journal* journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
  void Awake() override { journal_->Add(tag_ + ".Awake"); }
  void Start() override { journal_->Add(tag_ + ".Start"); }
  void Update() override { journal_->Add(tag_ + ".Update"); }
  void LateUpdate() override { journal_->Add(tag_ + ".LateUpdate"); }
  void OnApplicationFocus(bool f) override { journal_->Add(tag_ + (f ? ".Focus" : ".Blur")); }
  void OnApplicationQuit() override { journal_->Add(tag_ + ".Quit"); }
  void OnDestroy() override { journal_->Add(tag_ + ".OnDestroy"); }
  // The copy writes to the same journal under a primed tag, so a clone of "a" logs "a'.Awake" and
  // can be told apart.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Recorder>(journal_, tag_ + "'"); }

 private:
  // Not owned: it must outlive the recorder, whose OnDestroy still writes to it.
  Journal* journal_;
  std::string tag_;
};

}  // namespace plumora::testing
