/*
 * Checks that a link is a web link before handing it to a helper program, and lets one installed
 * opener take the system opener's place.
 */
#include "engine/services/LinkOpener.h"

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/services/ProcessStart.h"

namespace plumora {
namespace {

LinkOpener*& Installed() {
  static LinkOpener* opener = nullptr;
  return opener;
}

}  // namespace

LinkOpener& LinkOpener::Current() {
  static SystemLinkOpener system;
  LinkOpener* installed = Installed();
  return installed ? *installed : system;
}

void LinkOpener::Install(LinkOpener* opener) { Installed() = opener; }

bool LinkOpener::IsWebLink(std::string_view url) {
  std::size_t rest = 0;
  if (StartsWithNoCase(url, "https://"))
    rest = 8;
  else if (StartsWithNoCase(url, "http://"))
    rest = 7;
  else
    return false;
  if (url.size() == rest) return false;
  // Read as unsigned so that bytes from 0x80 up are not negative and mistaken for control
  // characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool SystemLinkOpener::Open(const std::string& url) {
  if (!IsWebLink(url)) {
    Log::Error("refused to open a link that is not http or https: " + url);
    return false;
  }
  std::string error;
  if (!StartDetached(program_, {url}, &error)) {
    Log::Error("cannot start " + program_ + " to open a link: " + error);
    return false;
  }
  return true;
}

}  // namespace plumora
