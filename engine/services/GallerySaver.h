#pragma once
// The device's photo gallery: permission to write pictures, and saving a
// picture into a named album.
//
// The desktop gallery (DesktopGallery) grants at once and writes PNG files to
// <pictures>/<album>/ on the engine's worker pool; a phone build puts the
// system's gallery in its place.
//
// Ownership: installed through DeviceServices; the installer keeps it alive.
// \threadsafety main thread only (WriteNewFile: any thread).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plumora {

class MainQueue;

enum class GalleryPermission { Denied, Granted, ShouldAsk };

class GallerySaver {
 public:
  // Success flag and the path of the picture (the path it was meant for when it failed).
  using Saved = std::function<void(bool success, std::string path)>;

  virtual ~GallerySaver() = default;
  // Whether the game may write pictures into the gallery.
  virtual GalleryPermission CheckWritePermission() = 0;
  // Asks the player; blocks until the system answers.
  virtual GalleryPermission RequestWritePermission() = 0;
  // Opens the application's page of the system settings (to grant a refused permission).
  virtual void OpenSettings() = 0;
  // Saves PNG bytes into `album` under `fileName`. `done` runs on the main
  // thread, possibly inside this call; it runs exactly once.
  virtual void SaveImage(const std::vector<std::uint8_t>& png, const std::string& album, const std::string& fileName,
                         Saved done) = 0;
};

// Writes `bytes` into `folder` (made when missing) under `fileName` made safe
// (SafeFileName) without ever replacing a file: when the name is taken,
// "_2", "_3"... go before the extension. The file appears whole or not at
// all (written to a temporary file, flushed, then linked into place).
// \returns the path written, or an empty path and `error` set.
std::filesystem::path WriteNewFile(const std::filesystem::path& folder, const std::string& fileName,
                                   const std::vector<std::uint8_t>& bytes, std::string* error);

class DesktopGallery : public GallerySaver {
 public:
  // `completions` (the world's main queue) must outlive the gallery.
  DesktopGallery(std::filesystem::path picturesFolder, MainQueue& completions)
      : folder_(std::move(picturesFolder)), completions_(completions) {}
  // Waits for the writes still running; their completions stay posted.
  ~DesktopGallery() override;
  DesktopGallery(const DesktopGallery&) = delete;
  DesktopGallery& operator=(const DesktopGallery&) = delete;

  GalleryPermission CheckWritePermission() override { return GalleryPermission::Granted; }
  GalleryPermission RequestWritePermission() override { return GalleryPermission::Granted; }
  void OpenSettings() override {}
  // Writes <pictures>/<album>/<fileName> (both made safe) on WorkerPool::Shared(),
  // one picture at a time in call order; `done` is posted to the completions
  // queue once the file is in place (or the write failed), never run inside
  // this call.
  void SaveImage(const std::vector<std::uint8_t>& png, const std::string& album, const std::string& fileName,
                 Saved done) override;
  // Blocks until every write started so far has posted its completion.
  void WaitIdle();

 private:
  std::filesystem::path folder_;
  MainQueue& completions_;
  void WriteWaiting();

  std::mutex mutex_;  // guards everything below
  std::condition_variable idle_;
  std::deque<std::function<void()>> waiting_;
  bool writing_ = false;  // a job is writing `waiting_` out
};

}  // namespace plumora
