// The plumora-serve program itself: its announcement line, serving, and a clean
// exit on SIGTERM and SIGINT.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/testkit/TempDir.h"
#include "tests/tools/serve/RawHttp.h"

// POSIX leaves this declaration to the program; Spawn passes it on so the child runs in the test's
// own environment.
extern char** environ;

namespace plumora {
namespace {

// Plain data with no destructor: whoever spawns must reap `pid` with WaitExit and close `out`
// itself.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

// `stream`: the output to read, 1 (stdout) or 2 (stderr).
Child Spawn(const std::vector<std::string>& args, int stream = 1) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Runs in the child before the program starts. Only the chosen stream goes into the pipe; the
  // other stays the test's own.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], stream);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  // argv holds bare pointers into `exe` and `copy`, so both must stay alive and unchanged until
  // posix_spawn returns.
  std::string exe = PLUMORA_SERVE_EXE;
  argv.push_back(exe.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child c;
  EXPECT_EQ(posix_spawn(&c.pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // The parent's write end is closed by now, so reading `out` reaches end of file once the child
  // has gone. The read loop in HelpAndBadArguments ends on that.
  c.out = pipeFds[0];
  return c;
}

// Reads a byte at a time so nothing after the newline is consumed. It also stops at end of file,
// on an error or at 4096 bytes, returning what it has, possibly nothing; callers must check the
// text.
std::string ReadLine(int fd) {
  std::string line;
  char ch;
  while (line.size() < 4096) {
    pollfd p{fd, POLLIN, 0};
    // The five seconds apply to each byte, not to the whole line.
    if (::poll(&p, 1, 5000) <= 0 || ::read(fd, &ch, 1) != 1 || ch == '\n') break;
    line.push_back(ch);
  }
  return line;
}

// Blocks until the child ends. Death by an unhandled signal gives -1, so it can't pass for the
// clean exit 0 the signal test expects.
int WaitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServeCommand, AnnouncesServesAndStopsOnSignals) {
  testkit::TempDir temp;
  std::ofstream(temp.path() / "version") << "version:3\n";
  for (int signal : {SIGTERM, SIGINT}) {
    // Port 0 lets the system pick a free one; the announcement is the only place the test learns
    // which.
    Child c = Spawn({"--root", temp.path().string(), "--port", "0", "--quiet"});
    std::string line = ReadLine(c.out);
    std::string prefix = "Serving " + temp.path().string() + " at http://127.0.0.1:";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
    ASSERT_EQ(line.back(), '/');
    // stoi stops at the closing slash: "40123/" gives 40123.
    int port = std::stoi(line.substr(prefix.size()));

    rawhttp::RawConnection conn(static_cast<std::uint16_t>(port));
    conn.Send(rawhttp::Get("/version"));
    auto r = conn.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "version:3\n");
    EXPECT_EQ(r->headers["content-type"], "text/plain");

    ::kill(c.pid, signal);
    EXPECT_EQ(WaitExit(c.pid), 0) << "signal " << signal;
    ::close(c.out);
  }
}

// A port of the test's own, held open: nothing else can listen on it.
struct HeldPort {
  int fd = -1;
  std::uint16_t port = 0;
  // Binds to port 0 and asks the system which port it got. `port` stays 0 if a step fails, which
  // the test checks before using it.
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~HeldPort() { ::close(fd); }
};

TEST(ServeCommand, HelpAndBadArguments) {
  Child help = Spawn({"--help"});
  EXPECT_NE(ReadLine(help.out).find("usage: plumora-serve --root DIR"), std::string::npos);
  EXPECT_EQ(WaitExit(help.pid), 0);
  ::close(help.out);

  Child version = Spawn({"--version"});
  EXPECT_EQ(ReadLine(version.out), "plumora-serve 0.1.0");
  EXPECT_EQ(WaitExit(version.pid), 0);
  ::close(version.out);

  // Each mistake is said once, in one line that names it.
  HeldPort held;
  ASSERT_NE(held.port, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  };
  // Status 2 goes with a faulty command line, 1 with well-formed options the program can't act on,
  // such as a missing folder or a taken port.
  const Case cases[] = {
      {{}, 2, "plumora-serve: --root DIR is required: the folder to serve (see --help)"},
      {{"--root"}, 2, "plumora-serve: --root needs a value (see --help)"},
      {{"--root", "/", "--port", "70000"}, 2, "plumora-serve: bad value for --port: \"70000\" (a number from 0 to 65535)"},
      {{"--bogus"}, 2, "plumora-serve: unknown option --bogus (see --help)"},
      {{"--root", "/definitely/not/here"}, 1, "plumora-serve: not a folder: /definitely/not/here"},
      // Why it cannot listen, as the system says it.
      {{"--root", "/", "--port", std::to_string(held.port)}, 1,
       "plumora-serve: cannot listen on 127.0.0.1:" + std::to_string(held.port) + ": Address already in use"},
      {{"--root", "/", "--host", "192.0.2.1", "--port", "8080"}, 1,
       "plumora-serve: cannot listen on 192.0.2.1:8080: Cannot assign requested address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Child child = Spawn(c.args, 2);
    std::string all;
    char buf[4096];
    // Reads to end of file rather than one line, so a second line of error output would fail the
    // exact comparison below.
    for (ssize_t n; (n = ::read(child.out, buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(WaitExit(child.pid), c.status);
    EXPECT_EQ(all, c.error + "\n");
    ::close(child.out);
  }
  Child usage = Spawn({"--help"});
  std::string first = ReadLine(usage.out);
  EXPECT_EQ(first, "usage: plumora-serve --root DIR [--host H] [--port N] [--quiet]");
  WaitExit(usage.pid);
  ::close(usage.out);
}

}  // namespace
}  // namespace plumora
