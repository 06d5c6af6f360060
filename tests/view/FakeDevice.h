#pragma once
// A gallery and a share sheet the test controls: the gallery's permission
// answers and success are set by the test, and it notes for every save
// whether the player-made cover was already stored; the sheet keeps what it
// was handed.

#include <string>
#include <vector>

#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/ShareSheet.h"

namespace plumora::testkit {

struct FakeGallery : GallerySaver {
  GalleryPermission check = GalleryPermission::Granted;
  GalleryPermission answer = GalleryPermission::Granted;
  bool succeeds = true;
  int requests = 0, settingsOpened = 0;
  struct Save {
    std::string album, name;
    std::vector<std::uint8_t> png;
    bool coverWasThere;  // the player-made cover was stored before the gallery got the picture
  };
  std::vector<Save> saves;
  std::string coverKey;  // the preferences key of the player-made cover

  GalleryPermission CheckWritePermission() override { return check; }
  GalleryPermission RequestWritePermission() override { return ++requests, answer; }
  void OpenSettings() override { ++settingsOpened; }
  void SaveImage(const std::vector<std::uint8_t>& png, const std::string& album, const std::string& name,
                 Saved done) override {
    saves.push_back({album, name, png, IoServices::Prefs().HasKey(coverKey)});
    done(succeeds, "/gallery/" + album + "/" + name);
  }
};

struct FakeShare : ShareSheet {
  std::vector<Request> shared;
  bool Share(const Request& r) override { return shared.push_back(r), true; }
};

}  // namespace plumora::testkit
