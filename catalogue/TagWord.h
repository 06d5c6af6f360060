#pragma once
// The label of a tag button: shows the tag's word.
//
// Ownership: a component, normally on the label's own object; `word` is a
// weak reference, taken from the own object when the scene left it unset.
// \threadsafety main thread only.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class TagWord : public Component {
 public:
  Handle<Text> word;
  // Fired after AddText has shown a word (a chip fits its width to it).
  Event onTextAdded;

  void AddText(const std::string& text);

  void Awake() override;
};

}  // namespace plumora
