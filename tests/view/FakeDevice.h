#pragma once
// A gallery and a share sheet the test controls: the gallery's permission
// answers and success are set by the test, and it notes for every save
// whether the player-made cover was already stored; with `hold` it answers
// only when the test calls Release, as a slow gallery would. The sheet keeps
// what it was handed.

#include <functional>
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
  bool hold = false;     // keep the answers until Release
  std::vector<std::function<void()>> held;

  GalleryPermission CheckWritePermission() override { return check; }
  GalleryPermission RequestWritePermission() override { return ++requests, answer; }
  void OpenSettings() override { ++settingsOpened; }
  void SaveImage(const std::vector<std::uint8_t>& png, const std::string& album, const std::string& name,
                 Saved done) override {
    saves.push_back({album, name, png, IoServices::Prefs().HasKey(coverKey)});
    std::string path = "/gallery/" + album + "/" + name;
    if (hold)
      held.push_back([done, ok = succeeds, path] { done(ok, path); });
    else
      done(succeeds, path);
  }
  // Gives the answers held so far, in order.
  void Release() {
    auto answers = std::move(held);
    held.clear();
    for (auto& a : answers) a();
  }
};

struct FakeShare : ShareSheet {
  std::vector<Request> shared;
  bool shows = true;  // false: as a desktop without an opener program
  void Share(Request r, Shown done) override {
    shared.push_back(std::move(r));
    done(shows);
  }
};

}  // namespace plumora::testkit
