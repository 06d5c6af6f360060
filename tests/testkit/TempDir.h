#pragma once
// A fresh folder under the system's temporary folder, removed with the object.

#include <filesystem>
#include <string>

namespace plumora::testkit {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "plumora-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

 private:
  std::filesystem::path path_;
};

// The source tree (tests run with PLUMORA_SOURCE_DIR set by CTest).
std::filesystem::path SourceDir();
// The build tree (PLUMORA_BINARY_DIR).
std::filesystem::path BinaryDir();

}  // namespace plumora::testkit
