// The preferences file as the store finds it on the device: any bytes must load
// without a crash, and every key that loads reads as at most one of a text or
// a 32-bit integer (a member of another type keeps its key with neither).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/Preferences.h"

namespace fs = std::filesystem;

namespace {
fs::path folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plumora::Log::SetStderr(false);
  folder = fs::temp_directory_path() / ("plumora-fuzz-prefs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
  const fs::path file = folder / "prefs.json";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  plumora::Preferences prefs(file);
  // Saving (two flushes per run) would make this target crawl; the loader is what reads outside bytes.
  for (const char* key : {"plumora4", "forest_fav", "forestCover", "x"})
    if ((prefs.HoldsInt(key) && prefs.HoldsString(key)) || ((prefs.HoldsInt(key) || prefs.HoldsString(key)) && !prefs.HasKey(key)) ||
        (!prefs.HoldsInt(key) && prefs.GetInt(key) != 0) || (!prefs.HoldsString(key) && !prefs.GetString(key).empty()))
      std::abort();
  return 0;
}
