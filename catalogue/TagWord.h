#pragma once
// The label of a tag button: shows the tag's word.
//
// Ownership: a component, normally on the label's own object; `word` is a
// weak reference, taken from the own object when the scene left it unset.
// \threadsafety main thread only.

#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class TagWord : public Component {
 public:
  Handle<Text> word;

  void AddText(const std::string& text);

  void Awake() override;
  // A copy for a cloned template: it finds the label of its own object.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<TagWord>(); }
};

}  // namespace plumora
