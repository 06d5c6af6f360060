/*
 * Makes and removes uniquely named temporary folders, and finds the source and build trees from
 * the environment or compiled-in defaults.
 */
#include "tests/testkit/TempDir.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace plumora::testkit {

TempDir::TempDir(const std::string& prefix) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    // Gives false for a name that already exists, so a folder made by another process is not
    // adopted and the next number is tried.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // With an error code a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

static std::filesystem::path FromEnv(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::filesystem::path(v) : std::filesystem::path(fallback);
}

std::filesystem::path SourceDir() { return FromEnv("PLUMORA_SOURCE_DIR", PLUMORA_SOURCE_DIR_DEFAULT); }
std::filesystem::path BinaryDir() { return FromEnv("PLUMORA_BINARY_DIR", PLUMORA_BINARY_DIR_DEFAULT); }

}  // namespace plumora::testkit
