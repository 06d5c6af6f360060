// The parts of HttpRequest and of addresses that are the same over libcurl
// (HttpClient.cpp) and over the browser's fetch (web/io/HttpClientFetch.cpp).
#include "engine/core/Text.h"
#include "engine/io/HttpClient.h"

namespace plumora {

void HttpRequest::OnDone(std::function<void()> action) {
  if (done_) {
    if (action) action();
    return;
  }
  onDone_ = std::move(action);
}

void HttpRequest::Complete() {
  done_ = true;
  // Moved out first: the action may drop the last reference to this request.
  auto action = std::move(onDone_);
  onDone_ = nullptr;
  if (action) action();
}

std::string EncodePathSegment(std::string_view segment) {
  if (segment == ".") return "%2E";
  if (segment == "..") return "%2E%2E";
  return PercentEncode(segment, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  });
}

}  // namespace plumora
