#include "catalogue/NoteControl.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/LinkOpener.h"
#include "widgets/Warning.h"

namespace plumora {

void NoteControl::OpenLink(const std::string& link) {
  if (!LinkOpener::IsWebLink(link)) {
    Log::Error("refused to open a link that is not http or https: " + link);
    return;
  }
  Log::Info("OpenLink " + link);
  // Without a browser to hand it to, the press would do nothing at all.
  if (!LinkOpener::Current().Open(link)) {
    Log::Error("no program opened " + link);
    if (Warning* dialog = Warning::Get()) dialog->CallWarning("cannot open " + link);
  }
}

void NoteControl::SelfDestroy() { world().Destroy(&object()); }

}  // namespace plumora
