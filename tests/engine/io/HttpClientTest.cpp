#include "engine/io/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/io/NetFixture.h"

namespace plumora {
namespace {

using namespace std::chrono_literals;

class HttpClientTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    big_ = Pattern(300000);
    WriteBytes(root_ / "stage" / "version", "version:7\n");
    WriteBytes(root_ / "bundle", big_);
    client_ = std::make_unique<HttpClient>(queue_, QuickSettings());
  }

  std::string big_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpClientTest, GetsTextAndFlipsDoneOnlyWhenDrained) {
  auto r = client_->GetText(Url("/stage/version"));
  // Wait for the worker's completion without draining: done must stay false.
  for (int i = 0; i < 5000 && queue_.Empty(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(queue_.Empty());
  EXPECT_FALSE(r->done());
  queue_.Drain();
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(r->ok()) << r->error();
  EXPECT_EQ(r->text(), "version:7\n");
  EXPECT_EQ(r->status(), 200);
  EXPECT_FLOAT_EQ(r->progress(), 1.0f);
}

// Bytes past an answer's Content-Length would be read as the start of the next
// answer on a reused connection: the request after a malformed one still works.
// The stray bytes either wait on the connection when the answer ends or
// arrive only after it was read, when nothing can tell the connection is dirty
// until it is used again.
TEST_F(HttpClientTest, ANextRequestNeverReadsWhatAMalformedAnswerLeftBehind) {
  WriteBytes(root_ / "stage" / "manifest", "PlumoraBundle: 1\nCRC: 5\n");
  for (auto late : {0ms, 300ms})
  for (auto get : {+[](HttpClient& c, const std::string& u, const std::filesystem::path&) { return c.GetText(u); },
                   +[](HttpClient& c, const std::string& u, const std::filesystem::path& f) { return c.GetFile(u, f); }}) {
    SCOPED_TRACE(late.count());
    server_->SetFault("/stage/manifest", Fault::LongerThanLength(300, late), 1);
    auto first = get(*client_, Url("/stage/manifest"), temp_.path() / "first");
    ASSERT_TRUE(Finish(first));
    auto next = client_->GetText(Url("/stage/version"));
    ASSERT_TRUE(Finish(next));
    EXPECT_TRUE(next->ok()) << next->error();
    EXPECT_EQ(next->text(), "version:7\n");
  }
}

// The bytes past the length are a whole answer of their own, and other
// transfers are running meanwhile: the next request on that connection must
// still get its own answer, never the one left behind.
TEST_F(HttpClientTest, ALeftoverAnswerIsNeverTakenForTheNext) {
  WriteBytes(root_ / "stage" / "manifest", "PlumoraBundle: 1\nCRC: 5\n");
  const std::string forged = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nversion:99\n";
  server_->SetFault("/slow", Fault::DripBody(50000));
  WriteBytes(root_ / "slow", Pattern(200000));
  for (bool busy : {false, true})
  for (auto late : {0ms, 20ms}) {
    SCOPED_TRACE(std::string(busy ? "busy " : "alone ") + std::to_string(late.count()));
    std::shared_ptr<HttpRequest> other;
    if (busy) other = client_->GetText(Url("/slow"));
    server_->SetFault("/stage/manifest", Fault::LongerThanLengthBy(forged, late), 1);
    auto first = client_->GetText(Url("/stage/manifest"));
    ASSERT_TRUE(Finish(first));
    std::this_thread::sleep_for(500ms);  // whatever comes late has come, even on a loaded machine
    for (int i = 0; i < 3; ++i) {
      auto next = client_->GetText(Url("/stage/version"));
      ASSERT_TRUE(Finish(next));
      EXPECT_TRUE(next->ok()) << next->error();
      EXPECT_EQ(next->text(), "version:7\n") << i;
    }
  }
}

// A server that drips a few bytes a second fails the transfer within the
// stall time, as one that sends nothing does.
TEST_F(HttpClientTest, ADripUnderOneKibibyteASecondFails) {
  HttpSettings settings;  // the default floor
  settings.lowSpeedTime = std::chrono::seconds(2);
  HttpClient client(queue_, settings);
  server_->SetFault("/bundle", Fault::DripBody(200));
  auto start = std::chrono::steady_clock::now();
  auto f = client.GetFile(Url("/bundle"), temp_.path() / "drip");
  ASSERT_TRUE(Finish(f));
  EXPECT_FALSE(f->ok());
  EXPECT_NE(f->error().find("too slow"), std::string::npos) << f->error();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

TEST_F(HttpClientTest, ReusesOneConnection) {
  for (int i = 0; i < 4; ++i) {
    auto r = client_->GetText(Url("/stage/version"));
    ASSERT_TRUE(Finish(r));
    ASSERT_TRUE(r->ok()) << r->error();
  }
  auto f = client_->GetFile(Url("/bundle"), temp_.path() / "out");
  ASSERT_TRUE(Finish(f));
  EXPECT_TRUE(f->ok()) << f->error();
  EXPECT_EQ(server_->TotalRequests(), 5u);
  EXPECT_EQ(server_->ConnectionCount(), 1u);
}

// More requests than connections to one server, texts and files mixed: each
// gets its own answer, and none of them waits on the transfer thread's idle
// look (an hour here, with no speed check to wake it either).
TEST_F(HttpClientTest, RequestsWaitingForAConnectionStartWhenOneIsFree) {
  HttpSettings settings = QuickSettings();
  settings.idleWait = std::chrono::hours(1);
  settings.lowSpeedLimit = 0;  // no once-a-second speed check to wake it either
  settings.connectTimeout = std::chrono::minutes(1);  // nor a waiting transfer's connect timer
  HttpClient client(queue_, settings);
  constexpr int kCount = 4 * HttpClient::kMaxConnectionsPerHost;
  for (int i = 0; i < kCount; ++i) WriteBytes(root_ / "many" / std::to_string(i), std::string(i % 2 ? 50 + i : 150000 + i, 'a' + i));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < kCount; ++i)
      requests.push_back(i % 2 ? client.GetText(Url("/many/" + std::to_string(i)))
                               : client.GetFile(Url("/many/" + std::to_string(i)), temp_.path() / std::to_string(i)));
    ASSERT_TRUE(DrainUntil([&] {
      return std::all_of(requests.begin(), requests.end(), [](auto& r) { return r->done(); });
    }));
    for (int i = 0; i < kCount; ++i) {
      ASSERT_TRUE(requests[i]->ok()) << requests[i]->error();
      EXPECT_EQ(i % 2 ? requests[i]->text() : ReadBytes(requests[i]->file()), std::string(i % 2 ? 50 + i : 150000 + i, 'a' + i)) << i;
    }
  }
}

// The answer that leaves the client nothing in flight wakes a loop waiting
// for its next tick; an answer with another still on its way does not.
TEST_F(HttpClientTest, OnlyTheLastAnswerInFlightWakesTheLoop) {
  HttpClient client(queue_);  // the default speed check: the drip's pauses are no stall
  WriteBytes(root_ / "slow", Pattern(30000));
  server_->SetFault("/slow", Fault::DripBody(10000));  // three seconds: the quick one lands first even on a loaded machine
  auto quick = client.GetText(Url("/stage/version"));
  auto slow = client.GetFile(Url("/slow"), temp_.path() / "slow");
  for (int i = 0; i < 5000 && queue_.Empty(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(queue_.Empty());
  EXPECT_FALSE(queue_.WaitUntil(MainQueue::Clock::now()));
  queue_.Drain();
  EXPECT_TRUE(quick->ok()) << quick->error();
  EXPECT_FALSE(slow->done());
  EXPECT_TRUE(queue_.WaitUntil(MainQueue::Clock::now() + 15s));
  queue_.Drain();
  EXPECT_TRUE(slow->ok()) << slow->error();
}

TEST_F(HttpClientTest, ErrorStatusesFailWithTheStatusLine) {
  server_->SetFault("/stage/version", Fault::WithStatus(503));
  struct Case {
    std::string path, error;
    long status;
  } cases[] = {
      {"/missing", "HTTP/1.1 404 Not Found", 404},
      {"/stage/version", "HTTP/1.1 503 Service Unavailable", 503},
      {"/%2e%2e/x", "HTTP/1.1 400 Bad Request", 400},
  };
  for (const auto& c : cases) {
    auto t = client_->GetText(Url(c.path));
    auto f = client_->GetFile(Url(c.path), temp_.path() / "out");
    ASSERT_TRUE(Finish(t) && Finish(f));
    EXPECT_EQ(t->error(), c.error) << c.path;
    EXPECT_EQ(t->status(), c.status);
    EXPECT_EQ(t->text(), "");  // the error page is not the answer
    EXPECT_EQ(f->error(), c.error) << c.path;
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "out")) << c.path;
  }
}

TEST_F(HttpClientTest, EveryServerFaultIsACleanFailure) {
  struct Case {
    const char* label;
    Fault fault;
  } cases[] = {
      {"close", Fault::CloseConnection()},
      {"truncate", Fault::TruncateBody(1000)},
      {"truncate to nothing", Fault::TruncateBody(0)},
      {"stall before answering", Fault::StallSilent()},
      {"stall mid-body", Fault::StallBody(1000)},
  };
  // curl judges speed over a window of a few seconds, so a stall after some
  // bytes only counts as slow quickly when the limit is well above what was sent.
  HttpSettings settings = QuickSettings();
  settings.lowSpeedLimit = 20000;
  HttpClient client(queue_, settings);
  // Under the text cap, so text requests meet the fault and not the cap.
  std::string body = Pattern(30000);
  // All at once, one path per fault, so the stalls run out together.
  struct Running {
    std::shared_ptr<HttpRequest> file, text;
    std::filesystem::path partial;
  };
  std::vector<Running> running;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string path = "/faulty" + std::to_string(i);
    WriteBytes(root_ / path.substr(1), body);
    server_->SetFault(path, cases[i].fault);
    auto partial = temp_.path() / ("partial" + std::to_string(i));
    running.push_back({client.GetFile(Url(path), partial), client.GetText(Url(path)), partial});
  }
  for (std::size_t i = 0; i < running.size(); ++i) {
    const char* label = cases[i].label;
    auto& r = running[i];
    ASSERT_TRUE(Finish(r.file) && Finish(r.text)) << label;
    EXPECT_FALSE(r.file->ok()) << label;
    EXPECT_FALSE(r.file->error().empty()) << label;
    EXPECT_FALSE(r.text->ok()) << label;
    EXPECT_FALSE(r.text->error().empty()) << label;
    EXPECT_FALSE(std::filesystem::exists(r.partial)) << label << ": partial file left";
  }
  server_->ClearFaults();
  auto f = client.GetFile(Url("/faulty0"), temp_.path() / "whole");
  ASSERT_TRUE(Finish(f));
  EXPECT_TRUE(f->ok()) << "the client recovers once the server does: " << f->error();
}

TEST_F(HttpClientTest, StalledTransferFailsAsTooSlow) {
  server_->SetFault("/stage/version", Fault::StallSilent());
  auto t = client_->GetText(Url("/stage/version"));
  ASSERT_TRUE(Finish(t));
  EXPECT_NE(t->error().find("Timeout"), std::string::npos) << t->error();
}

TEST_F(HttpClientTest, FileDownloadStreamsHashesAndReportsProgress) {
  server_->SetFault("/bundle", Fault::StallBody(big_.size() / 2, 1500ms), 1);
  auto stalled = client_->GetFile(Url("/bundle"), temp_.path() / "a");
  // Half the body arrives, then nothing: progress must show it meanwhile.
  ASSERT_TRUE(DrainUntil([&] { return stalled->progress() > 0.45f || stalled->done(); }));
  EXPECT_FALSE(stalled->done());
  EXPECT_NEAR(stalled->progress(), 0.5f, 0.05f);
  stalled->Cancel();
  ASSERT_TRUE(Finish(stalled));
  EXPECT_EQ(stalled->error(), "cancelled");

  auto f = client_->GetFile(Url("/bundle"), temp_.path() / "b");
  ASSERT_TRUE(Finish(f));
  ASSERT_TRUE(f->ok()) << f->error();
  EXPECT_EQ(ReadBytes(temp_.path() / "b"), big_);
  EXPECT_EQ(f->hash(), HashBytes(big_));
  EXPECT_EQ(f->size(), big_.size());
  EXPECT_EQ(f->file(), temp_.path() / "b");
  EXPECT_FLOAT_EQ(f->progress(), 1.0f);
}

TEST_F(HttpClientTest, WrongBytesArriveWithTheirOwnHash) {
  server_->SetFault("/bundle", Fault::CorruptBytes());
  auto f = client_->GetFile(Url("/bundle"), temp_.path() / "c");
  ASSERT_TRUE(Finish(f));
  // The transport cannot tell; the hash the caller checks can.
  ASSERT_TRUE(f->ok());
  EXPECT_NE(f->hash(), HashBytes(big_));
  EXPECT_EQ(f->hash(), HashFile(temp_.path() / "c"));
}

TEST_F(HttpClientTest, CommitRunsOnTheWorkerAndItsErrorFailsTheRequest) {
  auto mainThread = std::this_thread::get_id();
  std::thread::id commitThread;
  Hash128 seen;
  auto ok = client_->GetFile(Url("/bundle"), temp_.path() / "d",
                             [&](const std::filesystem::path& file, const Hash128& hash, std::uint64_t size) {
                               commitThread = std::this_thread::get_id();
                               seen = hash;
                               EXPECT_EQ(size, big_.size());
                               EXPECT_EQ(ReadBytes(file), big_);  // complete and closed by now
                               return std::string();
                             });
  ASSERT_TRUE(Finish(ok));
  EXPECT_TRUE(ok->ok());
  EXPECT_NE(commitThread, mainThread);
  EXPECT_EQ(seen, HashBytes(big_));

  auto refused = client_->GetFile(Url("/bundle"), temp_.path() / "e",
                                  [](const auto&, const auto&, auto) { return std::string("not wanted"); });
  ASSERT_TRUE(Finish(refused));
  EXPECT_EQ(refused->error(), "not wanted");
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "e"));
}

TEST_F(HttpClientTest, SmallTextsAreCapped) {
  HttpSettings s = QuickSettings();
  s.textCap = 1000;
  HttpClient capped(queue_, s);
  WriteBytes(root_ / "exact", std::string(1000, 'x'));
  WriteBytes(root_ / "over", std::string(1001, 'x'));
  auto exact = capped.GetText(Url("/exact"));
  auto over = capped.GetText(Url("/over"));
  ASSERT_TRUE(Finish(exact) && Finish(over));
  EXPECT_TRUE(exact->ok()) << exact->error();
  EXPECT_EQ(exact->text().size(), 1000u);
  EXPECT_EQ(over->error(), "answer larger than 1000 bytes");
  EXPECT_EQ(over->text(), "");

  // The default cap is 64 KiB; files are not capped.
  auto big = client_->GetText(Url("/bundle"));
  ASSERT_TRUE(Finish(big));
  EXPECT_EQ(big->error(), "answer larger than 65536 bytes");
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreRequested) {
  WriteBytes(temp_.path() / "local", "local");
  for (std::string url : {"file://" + (temp_.path() / "local").string(), std::string("ftp://127.0.0.1/x"),
                          std::string("gopher://127.0.0.1:") + std::to_string(server_->port()) + "/stage/version",
                          std::string("no scheme at all"), std::string("")}) {
    auto t = client_->GetText(url);
    auto f = client_->GetFile(url, temp_.path() / "never");
    EXPECT_FALSE(t->done());  // answered at the next drain, like everything else
    queue_.Drain();
    ASSERT_TRUE(t->done() && f->done()) << url;
    EXPECT_FALSE(t->ok()) << url;
    EXPECT_TRUE(t->error().find("scheme") != std::string::npos || t->error().find("bad address") == 0)
        << t->error();
    EXPECT_EQ(t->text(), "");
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "never"));
  }
  EXPECT_EQ(server_->TotalRequests(), 0u);
  EXPECT_EQ(server_->ConnectionCount(), 0u);
}

TEST_F(HttpClientTest, DroppingOrCancellingRequestsIsSafe) {
  server_->SetFault("/bundle", Fault::StallBody(1000));
  auto file = temp_.path() / "dropped";
  {
    auto dropped = client_->GetFile(Url("/bundle"), file);
    ASSERT_TRUE(DrainUntil([&] { return server_->RequestCount("/bundle") == 1; }));
  }
  // The worker notices the drop and removes the partial file.
  ASSERT_TRUE(DrainUntil([&] { return !std::filesystem::exists(file); }, 5000ms));

  // A request that cannot finish by itself, so the cancel is what ends it.
  server_->SetFault("/stage/version", Fault::StallSilent());
  auto cancelled = client_->GetText(Url("/stage/version"));
  cancelled->Cancel();
  cancelled->Cancel();
  ASSERT_TRUE(Finish(cancelled));
  EXPECT_EQ(cancelled->error(), "cancelled");
}

TEST_F(HttpClientTest, ShutdownEndsRunningTransfers) {
  server_->SetFault("/bundle", Fault::StallSilent());
  auto held = client_->GetFile(Url("/bundle"), temp_.path() / "held");
  auto alsoHeld = client_->GetText(Url("/bundle"));
  ASSERT_TRUE(DrainUntil([&] { return server_->RequestCount("/bundle") == 2; }));
  client_.reset();  // joins without waiting for the stalls
  EXPECT_FALSE(held->done());
  queue_.Drain();
  ASSERT_TRUE(held->done() && alsoHeld->done());
  EXPECT_EQ(held->error(), "cancelled: the client shut down");
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "held"));
  held->Cancel();  // after the client is gone: harmless
}

TEST_F(HttpClientTest, OnDoneRunsOnceInsideTheDrain) {
  auto r = client_->GetText(Url("/stage/version"));
  int calls = 0;
  bool wasDone = false;
  r->OnDone([&] {
    ++calls;
    wasDone = r->done();
  });
  ASSERT_TRUE(Finish(r));
  queue_.Drain();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(wasDone);
  int late = 0;
  r->OnDone([&] { ++late; });  // already done: runs at once
  EXPECT_EQ(late, 1);
}

TEST(EncodePathSegment, EscapesEverythingButUnreserved) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"gamesetting", "gamesetting"},
      {"Stage_1-2.x~", "Stage_1-2.x~"},
      {"a b", "a%20b"},
      {"a/b", "a%2Fb"},
      {"x%y", "x%25y"},
      {"?#&=+", "%3F%23%26%3D%2B"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {std::string("a\0b", 3), "a%00b"},
      {"\xc3\xa9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodePathSegment(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace plumora
