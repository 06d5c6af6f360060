#pragma once
// The browser's side of the device services: a saved picture is a download
// of its PNG; a share goes to the Web Share API with the files, or, where the
// browser has none (or refuses files), downloads them; a link opens in a new
// tab. Installed by the web build's main in place of the desktop's.
//
// Ownership: the main owns them; `completions` must outlive them.
// \threadsafety main thread only.

#include <string>
#include <vector>

#include "engine/core/MainQueue.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/LinkOpener.h"
#include "engine/services/ShareSheet.h"

namespace plumora {

class WebGallery : public GallerySaver {
 public:
  explicit WebGallery(MainQueue& completions) : completions_(completions) {}
  // A download needs no permission.
  GalleryPermission CheckWritePermission() override { return GalleryPermission::Granted; }
  GalleryPermission RequestWritePermission() override { return GalleryPermission::Granted; }
  void OpenSettings() override {}
  // Offers the PNG as a download named `fileName` made safe; `done` is posted
  // (true once the browser was handed the file).
  void SaveImage(const std::vector<std::uint8_t>& png, const std::string& album, const std::string& fileName,
                 Saved done) override;

 private:
  MainQueue& completions_;
};

class WebShareSheet : public ShareSheet {
 public:
  explicit WebShareSheet(MainQueue& completions) : completions_(completions) {}
  // `done` is posted: true when the share sheet or a download took the files.
  void Share(Request request, Shown done) override;

 private:
  MainQueue& completions_;
};

class WebLinkOpener : public LinkOpener {
 public:
  // A web link opens in a new tab, without a handle back to this page.
  bool Open(const std::string& url) override;
};

}  // namespace plumora
