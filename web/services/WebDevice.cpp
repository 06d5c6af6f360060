/*
 * Turns saves, shares and links into browser calls made through small script functions. A share is
 * asynchronous: Share puts the request on the heap and hands it to the script, which answers
 * through PlumoraShareAnswer, and that function takes the request back and downloads the files if
 * sharing failed. Results of saves and shares are posted to the completions queue, so a caller's
 * callback does not run inside its own call.
 */
#include "web/services/WebDevice.h"

#include <emscripten.h>

#include "engine/core/Text.h"

namespace plumora {
namespace {

// Offers bytes as a download. \returns 1 when the browser took it.
EM_JS(int, OfferDownload, (const char* name, const std::uint8_t* bytes, int size, const char* type), {
  try {
    // slice copies the bytes out of the program's memory, so the caller may free its buffer once
    // this returns.
    var blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: UTF8ToString(type)});
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The click only starts the download, so the URL is kept for a minute for the browser to read
    // from.
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    (Module.plumoraDownloads = Module.plumoraDownloads || []).push(UTF8ToString(name));
    // 1 means the click raised no error; whether the file reached the disk is not known here.
    return 1;
  } catch (e) {
    console.error("Download failed: " + e);
    return 0;
  }
});

// Hands PNG files to the Web Share API; calls back with 1 (shared), 0
// (refused or unavailable: the caller downloads them instead) or 2 (the
// player closed the sheet).
EM_JS(void, ShareFiles, (const char* const* names, const std::uint8_t* const* data, const int* sizes, int count,
                         void* context), {
  var files = [];
  try {
    for (var i = 0; i < count; ++i) {
      // Pointers arrive as byte addresses, and >> 2 turns them into indexes of 32-bit elements:
      // address 4096 is index 1024.
      var name = UTF8ToString(HEAPU32[(names >> 2) + i]);
      var at = HEAPU32[(data >> 2) + i];
      var size = HEAP32[(sizes >> 2) + i];
      files.push(new File([HEAPU8.slice(at, at + size)], name, {type: "image/png"}));
    }
  } catch (e) {
    files = null;
  }
  var call = function(result) { Module._PlumoraShareAnswer(context, result); };
  if (!files || !navigator.canShare || !navigator.canShare({files: files})) {
    // This answers before ShareFiles returns, and the answer frees the request, so nothing after
    // it may use the C++ data.
    call(0);
    return;
  }
  navigator.share({files: files}).then(function() { call(1); }, function(error) {
    call(error && error.name === "AbortError" ? 2 : 0);
  });
});

EM_JS(int, OpenTab, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
  // With noopener the browser returns null even when the tab opened.
  return 1;
});

struct PendingShare {
  ShareSheet::Request request;
  ShareSheet::Shown done;
  MainQueue* completions;
};

void Download(const ShareSheet::Request& request, bool& all) {
  // The download stands left of the &&, so each file is still offered after an earlier one failed.
  for (const auto& f : request.files)
    all = OfferDownload(SafeFileName(f.name).c_str(), f.bytes.data(), static_cast<int>(f.bytes.size()),
                        "image/png") == 1 && all;
}

}  // namespace
}  // namespace plumora

// The share sheet's answer, from the page's script.
extern "C" EMSCRIPTEN_KEEPALIVE void PlumoraShareAnswer(void* context, int result) {
  using namespace plumora;
  // Takes back the ownership that Share released, so each request must be answered exactly once.
  std::unique_ptr<PendingShare> pending(static_cast<PendingShare*>(context));
  // A sheet the player closed (2) still counts as shown and starts no download.
  bool shown = result != 0;
  if (result == 0) {
    shown = !pending->request.files.empty();
    Download(pending->request, shown);
  }
  pending->completions->Post([done = std::move(pending->done), shown] { done(shown); });
}

namespace plumora {

void WebGallery::SaveImage(const std::vector<std::uint8_t>& png, const std::string&, const std::string& fileName,
                           Saved done) {
  std::string name = SafeFileName(fileName);
  bool ok = !png.empty() && OfferDownload(name.c_str(), png.data(), static_cast<int>(png.size()), "image/png") == 1;
  completions_.Post([done = std::move(done), ok, name] { done(ok, name); });
}

void WebShareSheet::Share(Request request, Shown done) {
  auto pending = std::make_unique<PendingShare>(PendingShare{std::move(request), std::move(done), &completions_});
  std::vector<std::string> names;
  std::vector<const char*> namePointers;
  std::vector<const std::uint8_t*> data;
  std::vector<int> sizes;
  for (const auto& f : pending->request.files) names.push_back(SafeFileName(f.name));
  // Pointers are taken only once names is full, because a growing vector moves its strings and
  // would leave earlier c_str() pointers dangling.
  for (std::size_t i = 0; i < names.size(); ++i) {
    namePointers.push_back(names[i].c_str());
    data.push_back(pending->request.files[i].bytes.data());
    sizes.push_back(static_cast<int>(pending->request.files[i].bytes.size()));
  }
  ShareFiles(namePointers.data(), data.data(), sizes.data(), static_cast<int>(names.size()), pending.release());
}

bool WebLinkOpener::Open(const std::string& url) {
  if (!IsWebLink(url)) return false;
  return OpenTab(url.c_str()) == 1;
}

}  // namespace plumora
