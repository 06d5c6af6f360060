#pragma once
// The device's photo gallery: permission to write pictures, and saving a
// picture into a named album.
//
// The desktop gallery (DesktopGallery) grants at once and writes PNG files to
// <pictures>/<album>/; a phone build puts the system's gallery in its place.
//
// Ownership: installed through DeviceServices; the installer keeps it alive.
// \threadsafety main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plumora {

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
  // thread, possibly inside this call.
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
  explicit DesktopGallery(std::filesystem::path picturesFolder) : folder_(std::move(picturesFolder)) {}

  GalleryPermission CheckWritePermission() override { return GalleryPermission::Granted; }
  GalleryPermission RequestWritePermission() override { return GalleryPermission::Granted; }
  void OpenSettings() override {}
  // Writes <pictures>/<album>/<fileName> (both made safe), synchronously.
  void SaveImage(const std::vector<std::uint8_t>& png, const std::string& album, const std::string& fileName,
                 Saved done) override;

 private:
  std::filesystem::path folder_;
};

}  // namespace plumora
