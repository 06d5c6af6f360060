#pragma once
// A content server on loopback over a temporary folder, a main queue, and a way
// to step "frames" (drains) until something has happened.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/core/MainQueue.h"
#include "engine/io/HttpClient.h"
#include "tests/testkit/TempDir.h"
#include "tools/serve/ContentServer.h"

namespace plumora {

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Pattern(std::size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * seed + i / 251) % 256);
  return s;
}

// Short limits so that stalls end within a second or two.
inline HttpSettings QuickSettings() {
  HttpSettings s;
  s.connectTimeout = std::chrono::milliseconds(2000);
  s.lowSpeedTime = std::chrono::seconds(1);
  return s;
}

class NetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path() / "served";
    std::filesystem::create_directories(root_);
    server_ = std::make_unique<ContentServer>(ServerOptions{root_, "127.0.0.1", 0, false});
    ASSERT_TRUE(server_->Start()) << server_->error();
  }

  std::string Url(const std::string& path) const { return server_->BaseUrl() + path; }

  // Drains, as a frame would, until `done` holds. The limit is a safety net
  // against hangs, not a measurement.
  template <class Pred>
  bool DrainUntil(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      queue_.Drain();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  template <class R>
  bool Finish(const std::shared_ptr<R>& request) {
    return DrainUntil([&] { return request->done(); });
  }

  testkit::TempDir temp_;
  std::filesystem::path root_;
  MainQueue queue_;
  std::unique_ptr<ContentServer> server_;
};

}  // namespace plumora
