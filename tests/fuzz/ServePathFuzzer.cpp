// The server's request-target decoding. Any target must resolve without a
// crash, and a served file must lie inside the served folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/core/Text.h"
#include "tools/serve/ServePath.h"

namespace fs = std::filesystem;

namespace {
fs::path root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fs::path base = fs::temp_directory_path() / ("plumora-fuzz-serve-" + std::to_string(::getpid()));
  fs::create_directories(base / "root" / "stage");
  std::ofstream(base / "root" / "gamesetting") << "x";
  std::ofstream(base / "root" / "stage" / "version") << "version:1\n";
  std::ofstream(base / "secret") << "outside";
  std::error_code ec;
  fs::create_symlink(base / "secret", base / "root" / "escape", ec);
  fs::create_directory_symlink(base, base / "root" / "up", ec);
  root = fs::canonical(base / "root");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view target(reinterpret_cast<const char*>(data), size);
  (void)plumora::PercentDecode(target);
  plumora::ResolvedPath r = plumora::ResolveRequestPath(root, target);
  if (r.status == 200) {
    auto rel = r.file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") std::abort();  // served from outside the folder
  }
  (void)plumora::ContentTypeFor(target);
  return 0;
}
