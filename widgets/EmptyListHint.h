#pragma once
// A friendly line shown while a list shows no entries. Refresh is bound to
// the event that tells the list changed; nothing is checked per frame.
//
// Ownership: a component; `list` and `hint` are weak references.
// \threadsafety main thread only.

#include "engine/core/Handle.h"
#include "engine/core/Object.h"

namespace plumora {

class EmptyListHint : public Component {
 public:
  Handle<Object> list;  // the entries' parent
  Handle<Object> hint;  // shown when no active entry is left (entries being destroyed do not count)

  void Refresh();
};

}  // namespace plumora
