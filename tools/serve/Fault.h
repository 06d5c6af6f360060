#pragma once
// A misbehaviour the content server can be told to show for one URL path, so
// that tests can drive every failure path of the downloaders against a real
// socket instead of a mock.
//
// \threadsafety plain value type.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace plumora {

struct Fault {
  enum class Kind {
    Status,      // answer with `status` and a short text body
    Close,       // close the connection as soon as the request has arrived
    Truncate,    // full Content-Length in the headers, then close after `bodyBytes`
    Stall,       // send the headers (unless `silent`) and `bodyBytes`, then hold
    WrongBytes,  // the right length, every byte inverted
    Replace,     // 200 with `body` (of type `contentType`) instead of the file
    Overlong,    // the file's Content-Length, then the file and `bodyBytes` bytes more (`body` when set)
    Oversize,    // `bodyBytes` bytes (the file, then filler); Content-Length only when `announce`
    Drip,        // the file at `bytesPerSecond`
  };

  Kind kind = Kind::Status;
  int status = 500;
  // Truncate and Stall: body bytes sent before closing or holding. Unset means
  // half the file. Truncate never sends the whole body (at most size - 1).
  std::optional<std::uint64_t> bodyBytes;
  // Stall: send nothing at all, not even the status line.
  bool silent = false;
  // Stall: how long to hold before closing; zero holds until the server stops.
  std::chrono::milliseconds hold{0};
  // Replace: what is sent instead (a portal's login page, a compressed body).
  std::string body;
  std::string contentType = "text/html";
  // Oversize: announce the length up front (otherwise the body is chunked).
  bool announce = true;
  // Drip: body bytes per second.
  std::uint64_t bytesPerSecond = 2;

  static Fault WithStatus(int code) {
    Fault f;
    f.kind = Kind::Status;
    f.status = code;
    return f;
  }
  static Fault CloseConnection() {
    Fault f;
    f.kind = Kind::Close;
    return f;
  }
  static Fault TruncateBody(std::optional<std::uint64_t> bodyBytes = std::nullopt) {
    Fault f;
    f.kind = Kind::Truncate;
    f.bodyBytes = bodyBytes;
    return f;
  }
  // Headers and `bodyBytes` of the body, then silence.
  static Fault StallBody(std::optional<std::uint64_t> bodyBytes = std::nullopt,
                         std::chrono::milliseconds hold = std::chrono::milliseconds(0)) {
    Fault f;
    f.kind = Kind::Stall;
    f.bodyBytes = bodyBytes;
    f.hold = hold;
    return f;
  }
  // Accepts the request and answers nothing.
  static Fault StallSilent(std::chrono::milliseconds hold = std::chrono::milliseconds(0)) {
    Fault f;
    f.kind = Kind::Stall;
    f.silent = true;
    f.bodyBytes = 0;
    f.hold = hold;
    return f;
  }
  static Fault CorruptBytes() {
    Fault f;
    f.kind = Kind::WrongBytes;
    return f;
  }
  // A success status over something that is not the file.
  static Fault ReplaceBody(std::string body, std::string contentType = "text/html") {
    Fault f;
    f.kind = Kind::Replace;
    f.body = std::move(body);
    f.contentType = std::move(contentType);
    return f;
  }
  // `extra` bytes beyond the Content-Length, on a connection kept alive;
  // `late` holds them back until after the answer has been read.
  static Fault LongerThanLength(std::uint64_t extra, std::chrono::milliseconds late = std::chrono::milliseconds(0)) {
    Fault f;
    f.kind = Kind::Overlong;
    f.bodyBytes = extra;
    f.hold = late;
    return f;
  }
  // The same with `tail` as the bytes beyond the length: a whole answer of its
  // own, say, that a client reusing the connection would take for the next.
  static Fault LongerThanLengthBy(std::string tail, std::chrono::milliseconds late = std::chrono::milliseconds(0)) {
    Fault f = LongerThanLength(tail.size(), late);
    f.body = std::move(tail);
    return f;
  }
  static Fault OversizeBody(std::uint64_t total, bool announce) {
    Fault f;
    f.kind = Kind::Oversize;
    f.bodyBytes = total;
    f.announce = announce;
    return f;
  }
  static Fault DripBody(std::uint64_t bytesPerSecond) {
    Fault f;
    f.kind = Kind::Drip;
    f.bytesPerSecond = bytesPerSecond;
    return f;
  }
};

}  // namespace plumora
