#include "engine/services/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Text.h"

extern char** environ;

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
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool SystemLinkOpener::Open(const std::string& url) {
  if (!IsWebLink(url)) {
    Log::Error("refused to open a link that is not http or https: " + url);
    return false;
  }
  std::vector<char*> argv = {const_cast<char*>(program_.c_str()), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    Log::Error("cannot start " + program_ + " to open a link: " + std::strerror(rc));
    return false;
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace plumora
