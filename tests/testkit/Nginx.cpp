/*
 * Runs a real nginx as a child process of a test, from server blocks cut out of the deployment
 * guide. A factory fetches its block and swaps the guide's addresses and folders for the test's
 * own, leaving a token where the port goes; a replacement that finds nothing is kept as an error,
 * and Start then refuses. Each start attempt picks a port, writes the configuration into the
 * prefix folder, forks and execs nginx, and polls until the port accepts a connection or the child
 * exits. Stop ends and reaps the child. Requests parses the access log, whose format StartOnce
 * wrote.
 */
#include "tests/testkit/Nginx.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace plumora::testkit {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Marks where the listen port goes. StartOnce fills in the number, because each attempt picks a
// new port.
constexpr const char* kPortToken = "@PORT@";

// A file that cannot be opened reads as an empty string, so the error messages can append logs
// nginx may not have made.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the one occurrence of `from`; adds to `missing` when there is none,
// so a guide that no longer says what the test expects fails loudly.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to, std::string& missing) {
  auto at = text.find(from);
  if (at == std::string::npos) {
    missing += (missing.empty() ? "" : ", ") + ("'" + from + "'");
    return;
  }
  text.replace(at, from.size(), to);
}

// A port nothing listens on right now. Another process may take it before
// nginx binds it; Start tries again then.
std::uint16_t FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel choose a free port at bind; getsockname then tells which. A failing
  // call leaves the result at 0.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Opens and closes a connection without sending a request; success means that something listens on
// the port.
bool Answers(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

fs::path Nginx::Program() {
  // A variable set to nothing counts as unset. Its value is taken without a check, so a wrong path
  // shows up later as an nginx that exited at start.
  if (const char* env = std::getenv("PLUMORA_NGINX"); env && *env) return env;
  if (::access("/usr/sbin/nginx", X_OK) == 0) return "/usr/sbin/nginx";
  if (const char* path = std::getenv("PATH")) {
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':'))
      if (!dir.empty() && ::access((fs::path(dir) / "nginx").c_str(), X_OK) == 0) return fs::path(dir) / "nginx";
  }
  return {};
}

std::string GuideBlock(const std::string& firstLine) {
  std::string doc = ReadText(SourceDir() / "docs/deploying.md");
  const std::string fence = "```nginx\n";
  for (auto at = doc.find(fence); at != std::string::npos; at = doc.find(fence, at + 1)) {
    auto begin = at + fence.size();
    auto end = doc.find("```", begin);
    // A fence that is not closed ends the search, as no complete block can follow it.
    if (end == std::string::npos) break;
    // Only the start of the first line has to match. The returned text includes that line and
    // leaves out both fences.
    if (doc.compare(begin, firstLine.size(), firstLine) == 0) return doc.substr(begin, end - begin);
  }
  return {};
}

Nginx::Nginx(std::string serverBlocks)
    : temp_(std::make_unique<TempDir>("plumora-nginx")), serverBlocks_(std::move(serverBlocks)) {}

// The child process goes with the object: clearing the other's pid_ keeps its destructor from
// stopping an nginx that now belongs here. The temporary folder stays where it is, so paths
// already written into the blocks remain right.
Nginx::Nginx(Nginx&& other) noexcept
    : temp_(std::move(other.temp_)),
      serverBlocks_(std::move(other.serverBlocks_)),
      port_(other.port_),
      pid_(other.pid_),
      error_(std::move(other.error_)) {
  other.pid_ = -1;
}

// Stop runs before the members are destroyed, so nginx is gone when its prefix folder is removed.
Nginx::~Nginx() { Stop(); }

Nginx Nginx::Origin(const fs::path& root) {
  std::string block = GuideBlock("# origin");
  std::string missing;
  ReplaceOnce(block, "listen 8080;", std::string("listen 127.0.0.1:") + kPortToken + ";", missing);
  // Made absolute because nginx resolves a relative root against its own prefix, not the test's
  // working folder.
  ReplaceOnce(block, "root /srv/plumora;", "root " + fs::absolute(root).string() + ";", missing);
  Nginx n(block);
  if (block.empty()) n.error_ = "docs/deploying.md has no nginx block starting with '# origin'";
  else if (!missing.empty()) n.error_ = "the guide's origin block no longer holds " + missing;
  return n;
}

Nginx Nginx::Cache(std::uint16_t originPort) {
  std::string block = GuideBlock("# cache");
  // The object comes first because the cache path needs its prefix folder; the finished block is
  // stored afterwards.
  Nginx n(block);
  std::string missing;
  ReplaceOnce(block, "listen 8081;", std::string("listen 127.0.0.1:") + kPortToken + ";", missing);
  ReplaceOnce(block, "server 127.0.0.1:8080;", "server 127.0.0.1:" + std::to_string(originPort) + ";", missing);
  ReplaceOnce(block, "/var/cache/plumora", (n.prefix() / "cache").string(), missing);
  n.serverBlocks_ = block;
  if (block.empty()) n.error_ = "docs/deploying.md has no nginx block starting with '# cache'";
  else if (!missing.empty()) n.error_ = "the guide's cache block no longer holds " + missing;
  return n;
}

std::string Nginx::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool Nginx::Start() {
  // Set by a factory or left by an earlier failed start; either way nothing is launched.
  if (!error_.empty()) return false;
  if (Program().empty()) {
    error_ = "no nginx program (scripts/deps installs nginx-light; PLUMORA_NGINX names another)";
    return false;
  }
  // A port taken between FreePort and nginx's bind makes nginx exit: try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (StartOnce()) return true;
    // The text comes from nginx's error log. Any other failure would only repeat, so it ends the
    // attempts at once.
    if (error_.find("Address already in use") == std::string::npos) return false;
  }
  return false;
}

bool Nginx::StartOnce() {
  error_.clear();
  const fs::path& p = prefix();
  for (const char* dir : {"conf", "logs", "temp/body", "temp/proxy", "temp/fastcgi", "temp/uwsgi", "temp/scgi", "cache"})
    fs::create_directories(p / dir);
  // A retry must read only its own messages; an old "Address already in use" would otherwise be
  // taken for a new one.
  fs::remove(p / "logs/error.log");
  port_ = FreePort();
  // Works on a copy, so serverBlocks_ keeps its token for the next attempt's port.
  std::string blocks = serverBlocks_;
  for (auto at = blocks.find(kPortToken); at != std::string::npos; at = blocks.find(kPortToken))
    blocks.replace(at, std::string(kPortToken).size(), std::to_string(port_));

  std::ofstream conf(p / "conf/nginx.conf", std::ios::trunc);
  // With the daemon off the master stays the forked process itself, so pid_ can be signalled and
  // waited for.
  conf << "# Written by the test harness (tests/testkit/Nginx.cpp).\n"
          "daemon off;\n"
          "master_process on;\n"
          "worker_processes 1;\n"
          "pid logs/nginx.pid;\n"
          "error_log logs/error.log warn;\n";
  // As root the workers would switch to an unprivileged user that cannot
  // read the test's folders.
  if (::geteuid() == 0) conf << "user root root;\n";
  // Requests reads the log fields in exactly this order. The quoted header stands last because it
  // may contain spaces.
  conf << "events { worker_connections 256; }\n"
          "http {\n"
          "  log_format plumora '$connection $request_uri $status $upstream_cache_status $body_bytes_sent $bytes_sent \"$http_cache_control\"';\n"
          "  access_log logs/access.log plumora;\n"
          "  client_body_temp_path temp/body;\n"
          "  proxy_temp_path temp/proxy;\n"
          "  fastcgi_temp_path temp/fastcgi;\n"
          "  uwsgi_temp_path temp/uwsgi;\n"
          "  scgi_temp_path temp/scgi;\n"
       << blocks << "}\n";
  conf.close();

  std::string program = Program().string();
  std::string prefixArg = p.string() + "/";
  std::string outLog = (p / "logs/stdout.log").string();  // made before fork: the child must not allocate
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    error_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    // The master goes when the test does.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test died before prctl took effect, no signal would come; a changed parent shows
    // that.
    if (::getppid() != parent) ::_exit(127);
    int out = ::open(outLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execl(program.c_str(), "nginx", "-p", prefixArg.c_str(), "-c", "conf/nginx.conf", "-e", "logs/error.log",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = pid;

  auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // Looked at before the port: when another process has taken the port, that one would answer
    // although this nginx has exited.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "nginx exited at start: " + ReadText(p / "logs/error.log") + ReadText(p / "logs/stdout.log");
      return false;
    }
    if (Answers(port_)) return true;
    std::this_thread::sleep_for(10ms);
  }
  error_ = "nginx did not answer on port " + std::to_string(port_) + ": " + ReadText(p / "logs/error.log");
  // Called after the log was read into error_, which Stop leaves alone.
  Stop();
  return false;
}

void Nginx::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);  // fast shutdown: the master stops its workers
  auto until = std::chrono::steady_clock::now() + 5s;
  int status = 0;
  // Zero means the child still runs. After five seconds it is killed, and the blocking wait reaps
  // it.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  pid_ = -1;
}

std::vector<NginxRequest> Nginx::Requests() const {
  std::vector<NginxRequest> out;
  std::ifstream in(prefix() / "logs/access.log");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    NginxRequest r;
    fields >> r.connection >> r.uri >> r.status >> r.cacheStatus >> r.bytes >> r.sent;
    std::string rest;
    std::getline(fields, rest);
    auto q1 = rest.find('"');
    auto q2 = rest.rfind('"');
    // Takes what lies between the first and last quote: in ' "no-cache"' the quotes are at 1 and
    // 10, so 8 characters from 2 are kept.
    r.cacheControl = q1 != std::string::npos && q2 > q1 ? rest.substr(q1 + 1, q2 - q1 - 1) : "-";
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace plumora::testkit
