#pragma once
// Keeps objects hidden while a covering screen lives: on the screen's object,
// it shows `revealed` when that object is destroyed (the stage download
// screen hides the view's zoom and camera controls until a stage exists).
// Event-driven: nothing is checked per frame.
//
// Ownership: a component; `revealed` are weak references.
// \threadsafety main thread only.

#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"

namespace plumora {

class RevealOnDestroy : public Component {
 public:
  std::vector<Handle<Object>> revealed;  // hidden by the builder, shown when this object goes

  void OnDestroy() override;
};

}  // namespace plumora
