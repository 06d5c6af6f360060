#include "catalogue/NoteControl.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/LinkOpener.h"

namespace plumora {

void NoteControl::OpenLink(const std::string& link) {
  if (!LinkOpener::IsWebLink(link)) {
    Log::Error("refused to open a link that is not http or https: " + link);
    return;
  }
  Log::Info("OpenLink " + link);
  LinkOpener::Current().Open(link);
}

void NoteControl::SelfDestroy() { world().Destroy(&object()); }

}  // namespace plumora
