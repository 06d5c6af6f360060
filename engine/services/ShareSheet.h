#pragma once
// The system's share sheet: the player hands a picture to another program.
//
// The desktop sheet (DesktopShareSheet) writes the files into a share folder
// on the engine's worker pool and then hands each to the desktop's file
// opener, started without a shell; a phone build puts the system's sheet in
// its place.
//
// Ownership: installed through DeviceServices; the installer keeps it alive.
// \threadsafety main thread only.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plumora {

class MainQueue;

class ShareSheet {
 public:
  struct File {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  // A new share request.
  struct Request {
    std::vector<File> files;
    Request& AddFile(std::vector<std::uint8_t> bytes, std::string name) {
      files.push_back({std::move(name), std::move(bytes)});
      return *this;
    }
  };
  // False when the sheet could not be shown for the request.
  using Shown = std::function<void(bool shown)>;

  virtual ~ShareSheet() = default;
  // Shows the sheet for the request. `done` runs on the main thread,
  // possibly inside this call; it runs exactly once.
  virtual void Share(Request request, Shown done) = 0;
};

class DesktopShareSheet : public ShareSheet {
 public:
  // `completions` (the world's main queue) must outlive the sheet.
  DesktopShareSheet(std::filesystem::path folder, MainQueue& completions, std::string opener = "xdg-open")
      : folder_(std::move(folder)), completions_(completions), opener_(std::move(opener)) {}
  // Waits for the shares still being written; their completions stay posted.
  ~DesktopShareSheet() override;
  DesktopShareSheet(const DesktopShareSheet&) = delete;
  DesktopShareSheet& operator=(const DesktopShareSheet&) = delete;

  // On WorkerPool::Shared(): writes every file (names made safe, nothing
  // replaced), then starts the opener on each file written. `done` is posted
  // to the completions queue afterwards (true only when every file was
  // written and opened), never run inside this call.
  void Share(Request request, Shown done) override;
  // Blocks until every share started so far has posted its completion.
  void WaitIdle();

 private:
  std::filesystem::path folder_;
  MainQueue& completions_;
  std::string opener_;

  std::mutex mutex_;  // guards running_
  std::condition_variable idle_;
  int running_ = 0;  // shares posted to the pool and not yet finished
};

}  // namespace plumora
