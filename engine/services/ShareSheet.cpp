#include "engine/services/ShareSheet.h"

#include "engine/core/Log.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/ProcessStart.h"

namespace plumora {

bool DesktopShareSheet::Share(const Request& request) {
  bool ok = !request.files.empty();
  for (const File& f : request.files) {
    std::string error;
    std::filesystem::path path = WriteNewFile(folder_, f.name, f.bytes, &error);
    if (path.empty()) {
      Log::Error("cannot share " + f.name + ": " + error);
      ok = false;
      continue;
    }
    if (!StartDetached(opener_, {path.string()}, &error)) {
      Log::Error("cannot start " + opener_ + " to share " + path.string() + ": " + error);
      ok = false;
    }
  }
  return ok;
}

}  // namespace plumora
