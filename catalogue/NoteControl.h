#pragma once
// The controller of the note popup (built by the scene from the catalogue's
// note record): its link buttons call OpenLink with their link, its close
// button SelfDestroy. The links are content from the server, so only web
// links are opened, through LinkOpener (no shell); anything else is refused
// with a log line.
//
// Ownership: a component on the popup's root object; SelfDestroy removes
// that object (at the end of the frame). \threadsafety main thread only.

#include <string>

#include "engine/core/Object.h"

namespace plumora {

class NoteControl : public Component {
 public:
  void OpenLink(const std::string& link);
  void SelfDestroy();
};

}  // namespace plumora
