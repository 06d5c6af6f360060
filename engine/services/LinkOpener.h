#pragma once
// Opening a link in the system's browser. Only web links (http, https) are
// ever handed on, and never through a shell: the link is one argument of the
// opener program, so nothing in it can change what runs.
//
// The game calls LinkOpener::Current(); tests install their own opener to
// see the link instead of starting a browser.
//
// Ownership: an installed opener belongs to the installer and must outlive
// its installation. \threadsafety main thread only.

#include <string>
#include <string_view>

namespace plumora {

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;

  // Hands `url` to the system. \returns false when it was refused (not a web
  // link) or the opener could not be started.
  virtual bool Open(const std::string& url) = 0;

  // The installed opener, or the system opener when none is installed.
  static LinkOpener& Current();
  // Null puts the system opener back.
  static void Install(LinkOpener* opener);

  // Whether `url` is an http or https link with something after "//" and no
  // spaces or control characters (the scheme's case does not matter).
  static bool IsWebLink(std::string_view url);
};

// Starts `program` (found on PATH; "xdg-open" on the desktop) with the link
// as its only argument, without waiting for it. The child is reaped by a
// short-lived thread, so no zombie stays behind.
class SystemLinkOpener : public LinkOpener {
 public:
  explicit SystemLinkOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool Open(const std::string& url) override;

 private:
  std::string program_;
};

}  // namespace plumora
