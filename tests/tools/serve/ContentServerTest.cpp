#include "tools/serve/ContentServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "tests/testkit/TempDir.h"
#include "tests/tools/serve/RawHttp.h"

namespace plumora {
namespace {

using namespace std::chrono_literals;
using rawhttp::Get;
using rawhttp::RawConnection;

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string Binary(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) % 256);
  return s;
}

const std::string kSecret = "top secret outside the folder";

class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path() / "root";
    bundle_ = Binary(100000);
    WriteFile(root_ / "gamesetting", bundle_);
    WriteFile(root_ / "gamesetting.manifest", "ManifestFileVersion: 0\nCRC: 12\n");
    WriteFile(root_ / "stage" / "version", "version:7\n");
    WriteFile(root_ / "stage" / "stage_cover", "cover");
    WriteFile(root_ / "pic.png", "\x89PNG");
    WriteFile(root_ / "data.json", "{}");
    WriteFile(root_ / "plumora.wasm", std::string("\0asm", 4));
    WriteFile(root_ / "plumora.js", "var Module;");
    WriteFile(root_ / "a b", "space");
    WriteFile(temp_.path() / "secret", kSecret);
    WriteFile(temp_.path() / "rootsibling" / "x", kSecret);
    std::filesystem::create_symlink(temp_.path() / "secret", root_ / "escape");
    std::filesystem::create_directory_symlink(temp_.path(), root_ / "updir");
    std::filesystem::create_symlink(root_ / "stage" / "version", root_ / "alias");
    std::filesystem::create_directory_symlink(temp_.path() / "rootsibling", root_ / "sib");
    server_ = std::make_unique<ContentServer>(ServerOptions{root_, "127.0.0.1", 0, false});
    ASSERT_TRUE(server_->Start()) << server_->error();
    ASSERT_NE(server_->port(), 0);
  }

  std::optional<rawhttp::RawResponse> Fetch(const std::string& request, bool head = false) {
    RawConnection c(server_->port());
    EXPECT_TRUE(c.connected());
    c.Send(request);
    return c.Read(head);
  }

  testkit::TempDir temp_;
  std::filesystem::path root_;
  std::string bundle_;
  std::unique_ptr<ContentServer> server_;
};

TEST_F(ContentServerTest, ServesFilesWithTypeAndLength) {
  struct Case {
    std::string path, type, body;
  } cases[] = {
      {"/gamesetting", "application/octet-stream", bundle_},
      {"/gamesetting.manifest", "text/plain", "ManifestFileVersion: 0\nCRC: 12\n"},
      {"/stage/version", "text/plain", "version:7\n"},
      {"/stage/stage_cover", "application/octet-stream", "cover"},
      {"/pic.png", "image/png", "\x89PNG"},
      {"/data.json", "application/json", "{}"},
      {"/plumora.wasm", "application/wasm", std::string("\0asm", 4)},
      {"/plumora.js", "text/javascript", "var Module;"},
      {"/a%20b", "application/octet-stream", "space"},
      {"/stage/version?x=1", "text/plain", "version:7\n"},
      // A link that stays inside is fine; its type comes from the name asked for.
      {"/alias", "application/octet-stream", "version:7\n"},
  };
  for (const auto& c : cases) {
    auto r = Fetch(Get(c.path));
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 200) << c.path;
    EXPECT_EQ(r->headers["content-type"], c.type) << c.path;
    EXPECT_EQ(r->headers["content-length"], std::to_string(c.body.size())) << c.path;
    EXPECT_EQ(r->body, c.body) << c.path;

    auto h = Fetch("HEAD " + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n", true);
    ASSERT_TRUE(h) << c.path;
    EXPECT_EQ(h->status, 200);
    EXPECT_EQ(h->headers["content-length"], std::to_string(c.body.size())) << c.path;
  }
}

// The game never asks for part of a file: a range is ignored and answered
// with the whole file and its true length (never a length past the file).
// One that cannot be read at all is refused with 416 and an empty body.
TEST_F(ContentServerTest, RangesAreIgnoredAndTheWholeFileIsSent) {
  struct Case {
    const char* range;
    int status;
  } cases[] = {{"bytes=999999-", 200}, {"bytes=0-3", 200}, {"bytes=-2", 200}, {"bytes=0-1,3-4", 200},
               {"bytes=5-1", 416},     {"bytes=abc", 416}, {"bytes=18446744073709551615-", 416}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    for (bool head : {false, true}) {
      RawConnection conn(server_->port());
      conn.Send((head ? "HEAD" : "GET") + std::string(" /stage/version HTTP/1.1\r\nHost: x\r\nRange: ") + c.range +
                "\r\n\r\n");
      auto r = conn.Read(head);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, c.status);
      EXPECT_EQ(r->headers["content-length"], c.status == 200 ? "10" : "0");
      EXPECT_EQ(r->headers.count("content-range"), 0u);
      if (!head) EXPECT_EQ(r->body, c.status == 200 ? "version:7\n" : "");
      // The connection is still in step: the next answer is the next request's.
      conn.Send(Get("/stage/version"));
      auto next = conn.Read();
      ASSERT_TRUE(next);
      EXPECT_EQ(next->body, "version:7\n");
    }
  }
}

TEST_F(ContentServerTest, HeadSendsNoBody) {
  RawConnection c(server_->port());
  c.Send("HEAD /stage/version HTTP/1.1\r\nHost: x\r\n\r\n");
  auto head = c.Read(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->headers["content-length"], "10");
  // Were a body sent, it would be read here instead of the second answer.
  c.Send(Get("/data.json"));
  auto next = c.Read();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "{}");
}

TEST_F(ContentServerTest, KeepAliveAnswersSeveralRequestsOnOneConnection) {
  RawConnection c(server_->port());
  c.Send(Get("/stage/version"));
  auto first = c.Read();
  c.Send(Get("/data.json"));
  auto second = c.Read();
  c.Send(Get("/stage/stage_cover"));
  auto third = c.Read();
  c.Send(Get("/missing"));
  auto fourth = c.Read();
  c.Send(Get("/pic.png"));
  auto fifth = c.Read();
  ASSERT_TRUE(first && second && third && fourth && fifth);
  EXPECT_EQ(first->body, "version:7\n");
  EXPECT_EQ(second->body, "{}");
  EXPECT_EQ(third->body, "cover");
  EXPECT_EQ(fourth->status, 404);
  EXPECT_EQ(fifth->body, "\x89PNG");
  EXPECT_EQ(first->headers["keep-alive"].rfind("timeout=", 0), 0u) << first->headers["keep-alive"];
  EXPECT_EQ(server_->ConnectionCount(), 1u);
  EXPECT_EQ(server_->TotalRequests(), 5u);
}

TEST_F(ContentServerTest, ConnectionCloseAndHttp10CloseAfterTheAnswer) {
  for (std::string request : {Get("/data.json", "Connection: close\r\n"),
                              std::string("GET /data.json HTTP/1.0\r\n\r\n")}) {
    RawConnection c(server_->port());
    c.Send(request);
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "{}");
    EXPECT_TRUE(c.WaitClosed(2s)) << request;
  }
}

TEST_F(ContentServerTest, HostilePathsNeverLeaveTheFolder) {
  struct Case {
    std::string target;
    int status;
  } cases[] = {
      {"/../secret", 400},
      {"/stage/../../secret", 400},
      {"/%2e%2e/secret", 400},
      {"/%2E%2E/secret", 400},
      {"/stage/%2e%2e/%2e%2e/secret", 400},
      {"/..%2fsecret", 400},
      {"/%2e%2e%2fsecret", 400},
      {"/..", 400},
      {"/gamesetting%00.png", 400},
      {"/%00", 400},
      {"/%zz", 400},
      {"/%4", 400},
      {"secret", 400},
      {"http://127.0.0.1/secret", 400},
      {"/escape", 404},          // symlink to a file outside
      {"/updir/secret", 404},    // symlinked folder outside
      {"/sib/x", 404},           // outside, though "root" is a prefix of "rootsibling"
      {"//secret", 404},
      {"/./stage/./version", 200},
      {"/stage", 404},  // folders are not listed
      {"/stage/", 404},
      {"/", 404},
      {"/missing", 404},
      {"/rootsibling/x", 404},
  };
  for (const auto& c : cases) {
    auto r = Fetch(Get(c.target));
    ASSERT_TRUE(r) << c.target;
    EXPECT_EQ(r->status, c.status) << c.target;
    EXPECT_EQ(r->body.find(kSecret), std::string::npos) << c.target;
  }
}

TEST_F(ContentServerTest, RejectsOtherMethodsAndBrokenRequests) {
  auto post = Fetch("POST /data.json HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->headers["allow"], "GET, HEAD");

  for (std::string bad : {std::string("GET /data.json\r\n\r\n"),
                          std::string("BREW /data.json HTTP/1.1\r\n\r\n"),
                          Get("/data.json", "Transfer-Encoding: chunked\r\n"),
                          Get("/data.json", "Content-Length: many\r\n"),
                          Get("/data.json", "Content-Length: 1\r\nContent-Length: 2\r\n"),
                          std::string("GET /data.json HTTP/1.1\r\nHost : x\r\n\r\n"),
                          std::string("GET /data.json HTTP/1.1\r\nHost: x\r\n folded: line\r\n\r\n"),
                          }) {
    RawConnection c(server_->port());
    c.Send(bad);
    auto r = c.Read();
    ASSERT_TRUE(r) << bad.substr(0, 80);
    EXPECT_EQ(r->status, 400) << bad.substr(0, 80);
  }
  // Refused by the server library itself, with the status that names why:
  // a version it does not speak, a head larger than a connection's budget.
  struct Refused {
    std::string request;
    int status;
  } refused[] = {{"GET /data.json HTTP/2.0\r\n\r\n", 505},
                 {Get("/data.json", "X: " + std::string(900 * 1024, 'a') + "\r\n"), 431}};
  for (const auto& [request, status] : refused) {
    RawConnection c(server_->port());
    c.Send(request);
    auto r = c.Read();
    ASSERT_TRUE(r) << request.substr(0, 80);
    EXPECT_EQ(r->status, status) << request.substr(0, 80);
    EXPECT_TRUE(c.WaitClosed(2s)) << request.substr(0, 80);
  }
  // The library ends a header value at a NUL and drops the rest of the line:
  // what follows the NUL is never read as another header or request, and the
  // connection stays in step.
  RawConnection nul(server_->port());
  nul.Send(Get("/data.json", std::string("X-Nul: a\0b\r\n", 12)));
  auto first = nul.Read();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "{}");
  nul.Send(Get("/stage/version"));
  auto next = nul.Read();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "version:7\n");
}

// Connections that send nothing, or only part of a request, however many, do
// not keep others waiting: the next client is answered at once.
TEST_F(ContentServerTest, IdleAndHalfSentConnectionsLockNobodyOut) {
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 512; ++i) {
    held.push_back(std::make_unique<RawConnection>(server_->port()));
    ASSERT_TRUE(held.back()->connected()) << i;
    if (i % 2) held.back()->Send("GET /stage/version HTTP/1.1\r\nHo");  // half of them half-sent
  }
  std::this_thread::sleep_for(200ms);  // let the half-sent ones reach the workers
  auto start = std::chrono::steady_clock::now();
  RawConnection c(server_->port());
  c.Send(Get("/stage/version"));
  auto r = c.Read(false, 3000ms);
  ASSERT_TRUE(r) << "another client is served while 256 connections sit idle and 256 half-sent";
  EXPECT_EQ(r->body, "version:7\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Connections arriving together while one worker sits idle: each gets a
// worker of its own, none waits behind another's kept-alive connection.
TEST_F(ContentServerTest, ConnectionsArrivingTogetherAreAnsweredAtOnce) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    {
      RawConnection warm(server_->port());
      warm.Send(Get("/stage/version"));
      ASSERT_TRUE(warm.Read());
    }
    std::this_thread::sleep_for(100ms);  // its worker is idle again
    std::vector<std::unique_ptr<RawConnection>> kept;
    for (int i = 0; i < 4; ++i) kept.push_back(std::make_unique<RawConnection>(server_->port()));
    for (auto& c : kept) c->Send(Get("/stage/version"));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      auto r = kept[i]->Read(false, 2000ms);  // well below the idle time-out
      ASSERT_TRUE(r) << "connection " << i << " waited for a worker";
      EXPECT_EQ(r->body, "version:7\n");
    }
  }
}

// A request head that stops arriving is given up after the header time-out,
// and a kept-alive connection without a next request after the idle time-out.
TEST(ContentServer, HalfSentAndIdleConnectionsAreClosed) {
  testkit::TempDir temp;
  WriteFile(temp / "f", "x");
  ServerOptions options{temp.path(), "127.0.0.1", 0, false};
  options.headerTimeout = 500ms;
  options.idleTimeout = 1000ms;
  ContentServer server(options);
  ASSERT_TRUE(server.Start());
  RawConnection half(server.port());
  half.Send("GET /f HTTP/1.1\r\nHo");
  EXPECT_FALSE(half.WaitClosed(200ms));
  EXPECT_TRUE(half.WaitClosed(3s)) << "a half-sent head is dropped";

  RawConnection endless(server.port());
  endless.Send("GET /f HTTP/1.1\r\nX: " + std::string(20000, 'a'));
  EXPECT_TRUE(endless.WaitClosed(3s)) << "a header line that never ends is dropped";

  RawConnection kept(server.port());
  kept.Send(Get("/f"));
  ASSERT_TRUE(kept.Read());
  EXPECT_FALSE(kept.WaitClosed(300ms));
  EXPECT_TRUE(kept.WaitClosed(3s)) << "an idle kept-alive connection is closed";
}

TEST_F(ContentServerTest, StatusFaultAppliesToItsPathOnlyAndForNTimes) {
  server_->SetFault("/data.json", Fault::WithStatus(503), 2);
  EXPECT_EQ(Fetch(Get("/data.json"))->status, 503);
  EXPECT_EQ(Fetch(Get("/pic.png"))->status, 200);
  EXPECT_EQ(Fetch(Get("/data.json?v=2"))->status, 503);  // the query is not part of the path
  EXPECT_EQ(Fetch(Get("/data.json"))->status, 200);

  server_->SetFault("/data.json", Fault::WithStatus(404));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fetch(Get("/data.json"))->status, 404);
  server_->ClearFault("/data.json");
  EXPECT_EQ(Fetch(Get("/data.json"))->status, 200);

  server_->SetFault("/data.json", Fault::WithStatus(500));
  server_->SetFault("/pic.png", Fault::WithStatus(500));
  server_->ClearFaults();
  EXPECT_EQ(Fetch(Get("/data.json"))->status, 200);
  EXPECT_EQ(Fetch(Get("/pic.png"))->status, 200);
}

TEST_F(ContentServerTest, CloseFaultAnswersNothing) {
  server_->SetFault("/gamesetting", Fault::CloseConnection());
  RawConnection c(server_->port());
  c.Send(Get("/gamesetting"));
  EXPECT_TRUE(c.WaitClosed(2s));
  EXPECT_EQ(c.buffered(), "");
}

TEST_F(ContentServerTest, TruncateFaultClaimsTheFullLengthAndClosesEarly) {
  server_->SetFault("/gamesetting", Fault::TruncateBody(1000));
  RawConnection c(server_->port());
  c.Send(Get("/gamesetting"));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->headers["content-length"], std::to_string(bundle_.size()));
  EXPECT_FALSE(r->complete);
  EXPECT_EQ(r->body, bundle_.substr(0, 1000));

  // Asking for more than the file still leaves the body one byte short.
  server_->SetFault("/data.json", Fault::TruncateBody(99));
  auto small = Fetch(Get("/data.json"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->body, "{");
  EXPECT_FALSE(small->complete);
}

TEST_F(ContentServerTest, WrongBytesFaultKeepsTheLengthAndInvertsTheContent) {
  server_->SetFault("/gamesetting", Fault::CorruptBytes());
  auto r = Fetch(Get("/gamesetting"));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->complete);
  ASSERT_EQ(r->body.size(), bundle_.size());
  for (std::size_t i = 0; i < bundle_.size(); i += 997)
    EXPECT_EQ(static_cast<unsigned char>(r->body[i]), static_cast<unsigned char>(~bundle_[i] & 0xFF));

  // Once the fault is gone, the next answer on the same kept-alive connection is right again.
  server_->ClearFaults();
  RawConnection c(server_->port());
  server_->SetFault("/gamesetting", Fault::CorruptBytes(), 1);
  c.Send(Get("/gamesetting"));
  auto bad = c.Read(false, 3000ms);
  ASSERT_TRUE(bad && bad->complete);
  EXPECT_NE(bad->body, bundle_);
  c.Send(Get("/gamesetting"));
  auto good = c.Read(false, 3000ms);
  ASSERT_TRUE(good && good->complete);
  EXPECT_EQ(good->body, bundle_);
}

TEST_F(ContentServerTest, StallFaultsHoldThenClose) {
  server_->SetFault("/gamesetting", Fault::StallBody(500, 300ms));
  RawConnection c(server_->port());
  c.Send(Get("/gamesetting"));
  auto r = c.Read(false, 3000ms);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->headers["content-length"], std::to_string(bundle_.size()));
  EXPECT_EQ(r->body, bundle_.substr(0, 500));
  EXPECT_FALSE(r->complete);

  server_->SetFault("/data.json", Fault::StallSilent(300ms));
  RawConnection s(server_->port());
  s.Send(Get("/data.json"));
  EXPECT_TRUE(s.WaitClosed(3s));
  EXPECT_EQ(s.buffered(), "");
}

TEST_F(ContentServerTest, StopEndsConnectionsHeldForever) {
  server_->SetFault("/data.json", Fault::StallSilent());
  RawConnection c(server_->port());
  c.Send(Get("/data.json"));
  // Let the request arrive and the hold begin.
  for (int i = 0; i < 200 && server_->RequestCount("/data.json") == 0; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(server_->RequestCount("/data.json"), 1u);
  EXPECT_FALSE(c.WaitClosed(100ms));
  server_->Stop();
  EXPECT_FALSE(server_->running());
  EXPECT_TRUE(c.WaitClosed(2s));
}

TEST_F(ContentServerTest, CountsRequestsPerExactPath) {
  Fetch(Get("/data.json"));
  Fetch(Get("/data.json?x"));
  Fetch(Get("/missing"));
  Fetch("HEAD /pic.png HTTP/1.1\r\n\r\n", true);
  EXPECT_EQ(server_->RequestCount("/data.json"), 2u);
  EXPECT_EQ(server_->RequestCount("/missing"), 1u);
  EXPECT_EQ(server_->RequestCount("/pic.png"), 1u);
  EXPECT_EQ(server_->RequestCount("/other"), 0u);
  EXPECT_EQ(server_->TotalRequests(), 4u);
  server_->ResetCounts();
  EXPECT_EQ(server_->RequestCount("/data.json"), 0u);
  EXPECT_EQ(server_->TotalRequests(), 0u);
}

TEST(ContentServer, StartFailsCleanly) {
  LogCapture log;
  testkit::TempDir temp;
  ContentServer missing(ServerOptions{temp.path() / "nope", "127.0.0.1", 0, false});
  EXPECT_FALSE(missing.Start());
  EXPECT_NE(missing.error().find("not a folder"), std::string::npos);

  ContentServer first(ServerOptions{temp.path(), "127.0.0.1", 0, false});
  ASSERT_TRUE(first.Start());
  ContentServer second(ServerOptions{temp.path(), "127.0.0.1", first.port(), false});
  EXPECT_FALSE(second.Start());
  EXPECT_NE(second.error().find("cannot listen"), std::string::npos);
  EXPECT_TRUE(log.ContainsPart("Content server: cannot listen"));
  EXPECT_TRUE(first.running());
  EXPECT_FALSE(first.Start());  // once only
}

TEST(ContentServer, BaseUrlNamesTheBoundPort) {
  testkit::TempDir temp;
  ContentServer server(ServerOptions{temp.path(), "127.0.0.1", 0, false});
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
}

}  // namespace
}  // namespace plumora
