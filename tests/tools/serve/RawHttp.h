#pragma once
// A deliberately dumb HTTP client on a raw socket: it sends exactly the bytes it
// is given (no path clean-up, unlike real clients) and reports exactly what came
// back, so the server's answers to hostile or broken requests can be checked.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Text.h"

namespace plumora::rawhttp {

struct RawResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  bool complete = false;  // the whole Content-Length arrived
};

class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  // Ends our sending side, as some clients do right after the request.
  void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

  // Reads more bytes into the buffer. \returns false on close or timeout.
  bool Fill(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
      timedOut_ = true;
      return false;
    }
    char buf[16384];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  // One response; nullopt when the connection closed or went quiet before the
  // headers were complete.
  std::optional<RawResponse> Read(bool head = false,
                                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill(timeout)) return std::nullopt;
    RawResponse r;
    std::string headText = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    auto lineEnd = headText.find("\r\n");
    std::string statusLine = headText.substr(0, lineEnd);
    r.status = std::atoi(statusLine.substr(statusLine.find(' ') + 1).c_str());
    std::size_t pos = lineEnd == std::string::npos ? headText.size() : lineEnd + 2;
    while (pos < headText.size()) {
      auto next = headText.find("\r\n", pos);
      if (next == std::string::npos) next = headText.size();
      std::string line = headText.substr(pos, next - pos);
      auto colon = line.find(':');
      std::string name = ToLower(line.substr(0, colon));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      r.headers[name] = value;
      pos = next + 2;
    }
    std::size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
    if (head) length = 0;
    while (buffer_.size() < length)
      if (!Fill(timeout)) break;
    r.body = buffer_.substr(0, std::min(length, buffer_.size()));
    r.complete = buffer_.size() >= length;
    buffer_.erase(0, r.body.size());
    return r;
  }

  // True when the peer closes within `timeout` (bytes that arrive meanwhile
  // are kept in the buffer).
  bool WaitClosed(std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (!closed_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      timedOut_ = false;
      Fill(left);
      if (timedOut_) return false;
    }
    return true;
  }

  const std::string& buffered() const { return buffer_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  bool timedOut_ = false;
  std::string buffer_;
};

inline std::string Get(const std::string& target, const std::string& extra = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

}  // namespace plumora::rawhttp
