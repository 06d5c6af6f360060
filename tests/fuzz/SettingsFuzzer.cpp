// The settings file and the command line. Input: the file's bytes, then after
// a NUL NUL pair the flags, one per NUL-separated piece. Any input gives
// settings or a problem line, never a crash.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/Settings.h"

namespace fs = std::filesystem;

namespace {
fs::path file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = fs::temp_directory_path() / ("plumora-fuzz-settings-" + std::to_string(::getpid()) + ".json");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto split = in.find(std::string_view("\0\0", 2));
  std::string_view content = in.substr(0, split);
  std::vector<std::string> args;
  if (split != std::string_view::npos) {
    std::string_view rest = in.substr(split + 2);
    while (!rest.empty()) {
      auto nul = rest.find('\0');
      args.emplace_back(rest.substr(0, nul));
      if (nul == std::string_view::npos) break;
      rest.remove_prefix(nul + 1);
    }
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(content.data(), static_cast<std::streamsize>(content.size()));
  plumora::Settings settings;
  std::vector<std::string> rest;
  (void)settings.Load(file, args, &rest);
  return 0;
}
