#include "tools/serve/ContentServer.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <list>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "tools/serve/ServePath.h"

namespace plumora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kListenBacklog = 1024;
// How often the head deadline is looked at; a head is closed at most this
// long after its deadline.
constexpr auto kSweepEvery = std::chrono::milliseconds(100);

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

std::string StatusBody(int status) {
  if (status == 204 || status == 304 || status < 200) return {};
  return std::to_string(status) + " " + Reason(status) + "\n";
}

bool SameName(std::string_view a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsTokenChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct HeadCheck {
  std::string problem;  // empty: clean so far
  std::string contentLength;
  bool haveLength = false;
  std::string range;
  bool haveRange = false;
};

// What the library lets through but a request to a static file server has no
// business carrying: a header name that is not a token (a space before the
// colon), a control byte in a value (a NUL), Content-Length that is not one
// number, any Transfer-Encoding. Also picks up the Range header.
MHD_Result CheckHeader(void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
                       std::size_t valueSize) {
  auto& check = *static_cast<HeadCheck*>(cls);
  std::string_view name(key ? key : "", key ? keySize : 0);
  std::string_view text(value ? value : "", value ? valueSize : 0);
  auto fail = [&](const char* why) {
    check.problem = why;
    return MHD_NO;
  };
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
    return fail("a header name that is not a token");
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return fail("a control byte in a header value");
  if (SameName(name, "Transfer-Encoding")) return fail("Transfer-Encoding in a request");
  if (SameName(name, "Content-Length")) {
    if (text.empty() || text.size() > 12 || !AllDigits(text)) return fail("a Content-Length that is not a number");
    if (check.haveLength && text != check.contentLength) return fail("two different Content-Length headers");
    check.haveLength = true;
    check.contentLength = std::string(text);
  }
  if (SameName(name, "Range")) {
    check.haveRange = true;
    check.range = std::string(text);
  }
  return MHD_YES;
}

// Whether a Range header reads as byte ranges at all ("bytes=" and a comma
// list of FIRST-LAST, either side may be empty, FIRST not past LAST, numbers
// that fit 63 bits). The ranges themselves are ignored; one that does not
// read is refused with 416, as before.
bool RangeReads(std::string_view range) {
  constexpr std::string_view kUnit = "bytes=";
  if (range.substr(0, kUnit.size()) != kUnit) return false;
  std::string_view rest = range.substr(kUnit.size());
  auto number = [](std::string_view digits, long long& out) {
    if (digits.empty()) return true;
    if (!AllDigits(digits)) return false;
    out = 0;
    for (char c : digits) {
      if (out > (std::numeric_limits<long long>::max() - (c - '0')) / 10) return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  bool first = true;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    if (!first) part.remove_prefix(std::min(part.find_first_not_of(" \t"), part.size()));
    first = false;
    std::size_t dash = part.find('-');
    if (dash == std::string_view::npos) return false;
    long long from = -1, to = -1;
    if (!number(part.substr(0, dash), from) || !number(part.substr(dash + 1), to)) return false;
    if (from >= 0 && to >= 0 && from > to) return false;
    if (comma == std::string_view::npos) return true;
    rest.remove_prefix(comma + 1);
  }
}

// Reads [offset, offset + want) of an open file, inverted when asked.
bool ReadPart(int fd, std::uint64_t offset, std::size_t want, char* out, bool invert) {
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, out + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the file shrank under us: the client sees a short body
    got += static_cast<std::size_t>(n);
  }
  if (invert)
    for (std::size_t i = 0; i < want; ++i) out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
  return true;
}

std::string AddressText(const sockaddr* a) {
  char text[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (a && a->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(a);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (a && a->sa_family == AF_INET6) {
    auto* in = reinterpret_cast<const sockaddr_in6*>(a);
    ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    port = ntohs(in->sin6_port);
  }
  return std::string(text) + " " + std::to_string(port);
}

}  // namespace

// Everything that lives with the library's daemon. Callbacks run on the
// library's serving thread; the timer thread wakes held connections and closes
// heads past their deadline.
struct ContentServer::Http {
  // Where the access handler is with a request: its head not yet seen, seen
  // and clean (the answer follows once any body is in), answered, or held
  // silent (closed when woken).
  enum class Stage { Fresh, Checked, Answered, Held };

  // One client connection (the library's socket context), made when the
  // connection is accepted and dropped when the library closes it.
  struct Peer {
    int fd = -1;
    std::string address;          // "ADDR PORT", for the connection count
    Clock::time_point headSince;  // the head of the next request is awaited since then
    bool headDone = false;        // the current request is in (its head and any body)
    std::string target;           // the current request's target as sent
    Stage stage = Stage::Fresh;   // of the current request
    bool badRange = false;        // the current request's Range does not read
    std::list<Peer*>::iterator at;
  };

  // One answer's body (the reader's state), owned by its library response.
  struct Body {
    Http* http = nullptr;
    MHD_Connection* connection = nullptr;
    Fault fault;
    bool faulty = false;
    int fd = -1;
    std::uint64_t size = 0;
    bool waited = false;  // a stall or a late tail has been held once
    bool dripped = false;  // a drip step went out; the next waits a second
    ~Body() {
      if (fd >= 0) ::close(fd);
    }
  };

  ContentServer* server = nullptr;
  MHD_Daemon* daemon = nullptr;
  unsigned timeoutSeconds = 5;
  std::chrono::milliseconds headDeadline{10000};

  std::mutex mutex;  // guards everything below
  std::condition_variable wake;
  bool stopping = false;
  std::multimap<Clock::time_point, MHD_Connection*> wakeups;  // suspended connections; max() is "at stop"
  std::list<Peer*> peers;
  std::thread timer;

  // Holds the connection until `hold` has passed (zero: until Stop). Call only
  // from the access handler or a body reader. \returns false when the server
  // is stopping (nothing is held then).
  bool Hold(MHD_Connection* connection, std::chrono::milliseconds hold) {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    MHD_suspend_connection(connection);
    wakeups.emplace(hold.count() > 0 ? Clock::now() + hold : Clock::time_point::max(), connection);
    wake.notify_all();
    return true;
  }

  void Timer() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      auto now = Clock::now();
      std::vector<MHD_Connection*> due;
      while (!wakeups.empty() && wakeups.begin()->first <= now) {
        due.push_back(wakeups.begin()->second);
        wakeups.erase(wakeups.begin());
      }
      // A head past its deadline: shut the socket; the library sees the end
      // and closes the connection. The library tells us of a close (and drops
      // the peer) before it closes the descriptor, so `fd` is still this
      // connection's while the lock is held.
      for (Peer* peer : peers)
        if (!peer->headDone && peer->fd >= 0 && now - peer->headSince > headDeadline) {
          ::shutdown(peer->fd, SHUT_RDWR);
          peer->fd = -1;
        }
      if (!due.empty()) {
        // Not under the lock: the library takes its own locks to resume.
        lock.unlock();
        for (MHD_Connection* c : due) MHD_resume_connection(c);
        lock.lock();
        continue;
      }
      auto until = now + kSweepEvery;
      if (!wakeups.empty()) until = std::min(until, wakeups.begin()->first);
      wake.wait_until(lock, until);
    }
  }

  // Ends the timer and wakes every held connection so that it closes.
  void StopHolding() {
    std::vector<MHD_Connection*> held;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      for (auto& [when, c] : wakeups) held.push_back(c);
      wakeups.clear();
    }
    wake.notify_all();
    if (timer.joinable()) timer.join();
    for (MHD_Connection* c : held) MHD_resume_connection(c);
  }

  static Peer* PeerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Peer*>(info->socket_context) : nullptr;
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
    auto* http = static_cast<Http*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* peer = new Peer;
      if (auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) peer->fd = info->connect_fd;
      if (auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
        peer->address = AddressText(info->client_addr);
      peer->headSince = Clock::now();
      std::lock_guard lock(http->mutex);
      peer->at = http->peers.insert(http->peers.end(), peer);
      *context = peer;
      return;
    }
    auto* peer = static_cast<Peer*>(*context);
    if (!peer) return;
    {
      std::lock_guard lock(http->mutex);
      http->peers.erase(peer->at);
    }
    delete peer;
    *context = nullptr;
  }

  // A request line has arrived: a new request on this connection.
  static void* OnRequestLine(void*, const char* uri, MHD_Connection* connection) {
    if (Peer* peer = PeerOf(connection)) {
      peer->target = uri ? uri : "";
      peer->stage = Stage::Fresh;
      peer->badRange = false;
    }
    return nullptr;
  }

  // The answer went out (or the request failed): the next head is awaited from now.
  static void OnCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
    auto* http = static_cast<Http*>(cls);
    if (Peer* peer = PeerOf(connection)) {
      std::lock_guard lock(http->mutex);
      peer->headDone = false;
      peer->headSince = Clock::now();
    }
  }

  // Paths are resolved (and their escapes decoded) by ResolveRequestPath
  // alone, on the bytes the client sent.
  static std::size_t KeepEscapes(void*, MHD_Connection*, char* s) { return std::strlen(s); }

  static void LogLine(void*, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    Log::Info("Content server: " + text);
  }

  static ssize_t ReadBody(void* cls, std::uint64_t pos, char* buf, std::size_t max);
  static void FreeBody(void* cls) { delete static_cast<Body*>(cls); }

  static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, const char* upload, std::size_t* uploadSize, void** requestContext);
};

ssize_t ContentServer::Http::ReadBody(void* cls, std::uint64_t pos, char* buf, std::size_t max) {
  auto& b = *static_cast<Body*>(cls);
  const Fault& f = b.fault;
  // Gives the file's bytes [pos, end) as far as `max` allows.
  auto give = [&](std::uint64_t end, bool invert) -> ssize_t {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>({max, end - pos, kChunk}));
    if (!ReadPart(b.fd, pos, want, buf, invert)) return MHD_CONTENT_READER_END_WITH_ERROR;
    return static_cast<ssize_t>(want);
  };
  if (!b.faulty || f.kind == Fault::Kind::WrongBytes) {
    if (pos >= b.size) return MHD_CONTENT_READER_END_OF_STREAM;
    return give(b.size, b.faulty);
  }
  switch (f.kind) {
    case Fault::Kind::Truncate: {
      std::uint64_t send = b.size == 0 ? 0 : std::min(f.bodyBytes.value_or(b.size / 2), b.size - 1);
      if (pos < send) return give(send, false);
      return MHD_CONTENT_READER_END_WITH_ERROR;  // closes the connection short of the length
    }
    case Fault::Kind::Stall: {
      std::uint64_t send = std::min(f.bodyBytes.value_or(b.size / 2), b.size);
      if (pos < send) return give(send, false);
      if (!b.waited) {
        b.waited = true;
        if (b.http->Hold(b.connection, f.hold)) return 0;
      }
      return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    case Fault::Kind::Overlong: {
      // The body is the file and the tail; the headers claim the file's length.
      if (pos < b.size) return give(b.size, false);
      if (f.hold.count() > 0 && !b.waited) {
        b.waited = true;
        if (b.http->Hold(b.connection, f.hold)) return 0;
        return MHD_CONTENT_READER_END_WITH_ERROR;
      }
      std::uint64_t extra = f.body.empty() ? f.bodyBytes.value_or(64) : f.body.size();
      std::uint64_t at = pos - b.size;
      if (at >= extra) return MHD_CONTENT_READER_END_OF_STREAM;
      auto n = static_cast<std::size_t>(std::min<std::uint64_t>(max, extra - at));
      if (f.body.empty())
        std::memset(buf, 'x', n);
      else
        std::memcpy(buf, f.body.data() + at, n);
      return static_cast<ssize_t>(n);
    }
    case Fault::Kind::Oversize: {
      std::uint64_t total = f.bodyBytes.value_or(b.size * 2);
      std::uint64_t fromFile = std::min(b.size, total);
      if (pos < fromFile) return give(fromFile, false);
      if (pos >= total) return MHD_CONTENT_READER_END_OF_STREAM;
      auto n = static_cast<std::size_t>(std::min<std::uint64_t>({max, total - pos, kChunk}));
      std::memset(buf, 'x', n);
      return static_cast<ssize_t>(n);
    }
    case Fault::Kind::Drip: {
      if (pos >= b.size) return MHD_CONTENT_READER_END_OF_STREAM;
      if (b.dripped) {
        b.dripped = false;
        if (b.http->Hold(b.connection, std::chrono::milliseconds(1000))) return 0;
        return MHD_CONTENT_READER_END_WITH_ERROR;
      }
      b.dripped = true;
      std::uint64_t rate = std::max<std::uint64_t>(1, f.bytesPerSecond);
      return give(std::min(b.size, pos + rate), false);
    }
    default:
      return MHD_CONTENT_READER_END_WITH_ERROR;
  }
}

namespace {

// Queues a short text answer (or an empty one for `head`).
MHD_Result QueueText(MHD_Connection* connection, int status, const std::string& body, const char* type,
                     bool close, const char* allow = nullptr) {
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  if (type) MHD_add_response_header(r, "Content-Type", type);
  if (close) MHD_add_response_header(r, "Connection", "close");
  if (allow) MHD_add_response_header(r, "Allow", allow);
  MHD_Result ok = MHD_queue_response(connection, static_cast<unsigned>(status), r);
  MHD_destroy_response(r);
  return ok;
}

bool IsRefusedMethod(std::string_view m) {
  return m == "POST" || m == "PUT" || m == "DELETE" || m == "OPTIONS" || m == "PATCH";
}

}  // namespace

MHD_Result ContentServer::Http::Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                       const char* version, const char*, std::size_t* uploadSize, void**) {
  // The library calls this when a request's head is in, then with each piece
  // of its body, then once more with none; until an answer is queued it
  // keeps calling.
  auto* http = static_cast<Http*>(cls);
  ContentServer& self = *http->server;
  Peer* peer = PeerOf(connection);
  if (!peer) return MHD_NO;
  const std::string target = peer->target.empty() ? std::string(url ? url : "") : peer->target;
  const std::string path = target.substr(0, target.find_first_of("?#"));
  const std::string methodText = method ? method : "";
  const bool logging = self.options_.logRequests;

  if (peer->stage == Stage::Held) return MHD_NO;  // a silent stall woken again: closed without a word
  if (peer->stage == Stage::Fresh) {
    // The head is in. A head refused here is answered at once, which makes
    // the library close the connection after the answer.
    peer->stage = Stage::Checked;
    HeadCheck check;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, CheckHeader, &check);
    std::string_view v = version ? version : "";
    if (check.problem.empty() && v != "HTTP/1.1" && v != "HTTP/1.0")
      check.problem = "an HTTP version other than 1.0 and 1.1";
    if (check.problem.empty() && methodText != "GET" && methodText != "HEAD" && !IsRefusedMethod(methodText))
      check.problem = "an unknown method";
    if (!check.problem.empty()) {
      self.Count(path, peer->address);
      if (logging) Log::Info(methodText + " " + target + ": refused (" + check.problem + ")");
      return QueueText(connection, 400, StatusBody(400), "text/plain", true);
    }
    peer->badRange = check.haveRange && !RangeReads(check.range);
    // Answered on the next call, once any request body has been read: an
    // answer queued before that ends the connection after it.
    return MHD_YES;
  }
  if (*uploadSize > 0) {  // a request body (of a refused method): read and dropped
    *uploadSize = 0;
    return MHD_YES;
  }
  if (peer->stage != Stage::Checked) return MHD_YES;
  peer->stage = Stage::Answered;
  {
    // The whole request is in, a body too: from here on only silence
    // closes the connection (a body trickled in runs into the deadline).
    std::lock_guard lock(http->mutex);
    peer->headDone = true;
  }
  if (IsRefusedMethod(methodText)) {
    self.Count(path, peer->address);
    if (logging) Log::Info(methodText + " " + target);
    return QueueText(connection, 405, StatusBody(405), "text/plain", false, "GET, HEAD");
  }
  if (peer->badRange) {
    self.Count(path, peer->address);
    if (logging) Log::Info(methodText + " " + target + ": refused (a Range that does not read)");
    return QueueText(connection, 416, "", nullptr, false);
  }

  auto fault = self.TakeFault(path, peer->address);
  if (logging) Log::Info(methodText + " " + target);
  const bool head = methodText == "HEAD";

  if (fault && fault->kind == Fault::Kind::Close) return MHD_NO;
  if (fault && fault->kind == Fault::Kind::Status)
    return QueueText(connection, fault->status, StatusBody(fault->status), "text/plain", false);
  if (fault && fault->kind == Fault::Kind::Stall && fault->silent) {
    peer->stage = Stage::Held;
    http->Hold(connection, fault->hold);
    return MHD_YES;  // woken again (or at once when stopping): answered with MHD_NO, a close
  }
  if (fault && fault->kind == Fault::Kind::Replace)
    return QueueText(connection, 200, fault->body, fault->contentType.c_str(), false);

  ResolvedPath resolved = ResolveRequestPath(self.root_, target);
  if (resolved.status != 200)
    return QueueText(connection, resolved.status, StatusBody(resolved.status), "text/plain", resolved.status == 400);
  auto body = std::make_unique<Body>();
  body->fd = ::open(resolved.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (body->fd < 0 || ::fstat(body->fd, &st) != 0 || !S_ISREG(st.st_mode))
    return QueueText(connection, 404, StatusBody(404), "text/plain", false);
  body->http = http;
  body->connection = connection;
  body->size = static_cast<std::uint64_t>(st.st_size);
  body->faulty = fault.has_value() && !head;
  if (body->faulty) body->fault = *fault;
  const std::string type = ContentTypeFor(resolved.decodedPath);

  // The length on the wire, and the length the headers claim when they differ.
  std::uint64_t sent = body->size;
  std::optional<std::uint64_t> claimed;
  if (body->faulty && body->fault.kind == Fault::Kind::Overlong) {
    const Fault& f = body->fault;
    sent = body->size + (f.body.empty() ? f.bodyBytes.value_or(64) : f.body.size());
    claimed = body->size;
  } else if (body->faulty && body->fault.kind == Fault::Kind::Oversize) {
    std::uint64_t total = body->fault.bodyBytes.value_or(body->size * 2);
    sent = body->fault.announce ? total : MHD_SIZE_UNKNOWN;
  }
  MHD_Response* r = MHD_create_response_from_callback(sent, kChunk, ReadBody, body.get(), FreeBody);
  if (!r) return MHD_NO;
  body.release();  // the response owns it now
  if (claimed) {
    MHD_set_response_options(r, MHD_RF_INSANITY_HEADER_CONTENT_LENGTH, MHD_RO_END);
    MHD_add_response_header(r, "Content-Length", std::to_string(*claimed).c_str());
  }
  MHD_add_response_header(r, "Content-Type", type.c_str());
  const std::string keepAlive = "timeout=" + std::to_string(http->timeoutSeconds);
  MHD_add_response_header(r, "Keep-Alive", keepAlive.c_str());
  MHD_Result ok = MHD_queue_response(connection, MHD_HTTP_OK, r);
  MHD_destroy_response(r);
  return ok;
}

ContentServer::ContentServer(ServerOptions options) : options_(std::move(options)) {}

ContentServer::~ContentServer() { Stop(); }

namespace {

// A listening socket for `host`:`port`. \returns -1 and sets `why` on failure.
int Listen(const std::string& host, std::uint16_t port, int& family, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    why = ::gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (a->ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
      why = std::strerror(errno);
      ::close(fd);
      fd = -1;
      continue;
    }
    family = a->ai_family;
  }
  ::freeaddrinfo(found);
  return fd;
}

}  // namespace

bool ContentServer::Start() {
  if (started_) {
    error_ = "the server was already started";
    return false;
  }
  std::error_code ec;
  root_ = std::filesystem::canonical(options_.root, ec);
  if (ec || !std::filesystem::is_directory(root_, ec)) {
    error_ = "not a folder: " + options_.root.string();
    Log::Error("Content server: " + error_);
    return false;
  }
  int family = AF_INET;
  std::string why;
  int listenFd = Listen(options_.host, options_.port, family, why);
  if (listenFd < 0) {
    error_ = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " + why;
    Log::Error("Content server: " + error_);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t boundLen = sizeof bound;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
  const int port = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);

  http_ = std::make_unique<Http>();
  Http* http = http_.get();
  http->server = this;
  auto ceilSeconds = [](std::chrono::milliseconds ms) { return static_cast<unsigned>(std::max<long long>(1, (ms.count() + 999) / 1000)); };
  http->timeoutSeconds = ceilSeconds(std::min(options_.headerTimeout, options_.idleTimeout));
  http->headDeadline = options_.headDeadline;

  // No more connections than this process can hold open: past the limit the
  // library turns new ones away at once instead of failing to accept them.
  std::size_t most = std::max<std::size_t>(1, options_.maxConnections);
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur > 128)
    most = std::min<std::size_t>(most, files.rlim_cur - 64);

  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  if (family == AF_INET6) flags |= MHD_USE_IPv6;
  if (options_.logRequests) flags |= MHD_USE_ERROR_LOG;
  http->daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Http::Answer, http,
      MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listenFd),
      MHD_OPTION_CONNECTION_TIMEOUT, http->timeoutSeconds,
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(most),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(options_.connectionsPerAddress),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, std::max<std::size_t>(4096, options_.connectionMemory),
      MHD_OPTION_NOTIFY_CONNECTION, &Http::OnConnection, http,
      MHD_OPTION_NOTIFY_COMPLETED, &Http::OnCompleted, http,
      MHD_OPTION_URI_LOG_CALLBACK, &Http::OnRequestLine, http,
      MHD_OPTION_UNESCAPE_CALLBACK, &Http::KeepEscapes, http,
      MHD_OPTION_EXTERNAL_LOGGER, &Http::LogLine, http,
      MHD_OPTION_END);
  if (!http->daemon) {
    // Not closed here: whether the library already closed the socket it was
    // given is not said, and a second close could end someone else's descriptor.
    error_ = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": the server library did not start";
    Log::Error("Content server: " + error_);
    http_.reset();
    return false;
  }
  http->timer = std::thread([http] { http->Timer(); });
  started_ = true;
  port_ = static_cast<std::uint16_t>(port);
  running_ = true;
  return true;
}

void ContentServer::Stop() {
  if (!started_ || !http_) return;
  running_ = false;
  http_->StopHolding();
  MHD_stop_daemon(http_->daemon);
  http_.reset();
}

std::string ContentServer::BaseUrl() const {
  bool v6 = options_.host.find(':') != std::string::npos;
  std::string host = v6 ? "[" + options_.host + "]" : options_.host;
  return "http://" + host + ":" + std::to_string(port());
}

void ContentServer::Count(const std::string& path, const std::string& peer) {
  std::lock_guard lock(mutex_);
  ++total_;
  ++counts_[path];
  peers_.insert(peer);
}

void ContentServer::SetFault(const std::string& path, Fault fault, int times) {
  std::lock_guard lock(mutex_);
  if (times == 0) {
    rules_.erase(path);
    return;
  }
  rules_[path] = Rule{std::move(fault), times};
}

void ContentServer::ClearFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  rules_.erase(path);
}

void ContentServer::ClearFaults() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<Fault> ContentServer::TakeFault(const std::string& path, const std::string& peer) {
  Count(path, peer);
  std::lock_guard lock(mutex_);
  auto it = rules_.find(path);
  if (it == rules_.end()) return std::nullopt;
  Fault f = it->second.fault;
  if (it->second.times > 0 && --it->second.times == 0) rules_.erase(it);
  return f;
}

std::size_t ContentServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

std::size_t ContentServer::TotalRequests() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t ContentServer::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return peers_.size();
}

void ContentServer::ResetCounts() {
  std::lock_guard lock(mutex_);
  counts_.clear();
  total_ = 0;
  peers_.clear();
}

}  // namespace plumora
