#include "engine/services/GallerySaver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Text.h"

namespace plumora {
namespace fs = std::filesystem;
namespace {

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// "name_2.png" for n = 2.
std::string Numbered(const std::string& name, int n) {
  if (n == 1) return name;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = name.size();
  return name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
}

void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

fs::path WriteNewFile(const fs::path& folder, const std::string& fileName, const std::vector<std::uint8_t>& bytes,
                      std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return fs::path();
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("cannot make " + folder.string() + ": " + ec.message());

  std::string temp = (folder / ".writing-XXXXXX").string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot write in " + folder.string() + ": " + std::strerror(errno));
  bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int writeErrno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return fail("cannot write " + temp + ": " + std::strerror(writeErrno));
  }

  // link() refuses an existing name, so a picture saved meanwhile is never replaced.
  const std::string safe = SafeFileName(fileName);
  for (int n = 1; n < 10000; ++n) {
    fs::path target = folder / Numbered(safe, n);
    if (::link(temp.c_str(), target.c_str()) == 0) {
      ::unlink(temp.c_str());
      SyncFolder(folder);
      return target;
    }
    if (errno != EEXIST) {
      int e = errno;
      ::unlink(temp.c_str());
      return fail("cannot write " + target.string() + ": " + std::strerror(e));
    }
  }
  ::unlink(temp.c_str());
  return fail("too many pictures named " + safe + " in " + folder.string());
}

void DesktopGallery::SaveImage(const std::vector<std::uint8_t>& png, const std::string& album,
                               const std::string& fileName, Saved done) {
  fs::path folder = folder_ / SafeFileName(album);
  std::string error;
  fs::path written = png.empty() ? fs::path() : WriteNewFile(folder, fileName, png, &error);
  if (!done) return;
  if (written.empty())
    done(false, (folder / SafeFileName(fileName)).string());
  else
    done(true, written.string());
}

}  // namespace plumora
