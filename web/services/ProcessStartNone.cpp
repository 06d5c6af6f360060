// The web side of ProcessStart.h: a page starts no programs. The web build's
// device services (WebDevice.h) never ask; a caller that does gets the reason.
#include "engine/services/ProcessStart.h"

namespace plumora {

bool StartDetached(const std::string& program, const std::vector<std::string>&, std::string* error) {
  if (error) *error = "cannot start " + program + ": a web page starts no programs";
  return false;
}

}  // namespace plumora
