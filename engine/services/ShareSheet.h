#pragma once
// The system's share sheet: the player hands a picture to another program.
//
// The desktop sheet (DesktopShareSheet) writes the files into a share folder
// and hands each to the desktop's file opener, started without a shell; a
// phone build puts the system's sheet in its place.
//
// Ownership: installed through DeviceServices; the installer keeps it alive.
// \threadsafety main thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plumora {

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

  virtual ~ShareSheet() = default;
  // Shows the sheet for the request. \returns false when it cannot be shown.
  virtual bool Share(const Request& request) = 0;
};

class DesktopShareSheet : public ShareSheet {
 public:
  DesktopShareSheet(std::filesystem::path folder, std::string opener = "xdg-open")
      : folder_(std::move(folder)), opener_(std::move(opener)) {}

  // Writes every file (names made safe, nothing replaced) and opens each.
  bool Share(const Request& request) override;

 private:
  std::filesystem::path folder_;
  std::string opener_;
};

}  // namespace plumora
