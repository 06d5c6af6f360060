#include "engine/services/GallerySaver.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/core/MainQueue.h"
#include "engine/core/Text.h"
#include "engine/io/WorkerPool.h"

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

// A temporary file of our own in `folder`, made with the umask's mode like
// any picture the player keeps (mkstemp would make it owner-only, and the
// link keeps that mode). \returns its descriptor, or -1 with errno set.
int OpenTemporary(const fs::path& folder, std::string& path) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = (folder / (".writing-" + std::to_string(::getpid()) + "-" + std::to_string(serial++))).string();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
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

  std::string temp;
  int fd = OpenTemporary(folder, temp);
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

DesktopGallery::~DesktopGallery() { WaitIdle(); }

void DesktopGallery::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !writing_; });
}

void DesktopGallery::SaveImage(const std::vector<std::uint8_t>& png, const std::string& album,
                               const std::string& fileName, Saved done) {
  // The job owns its copies; the completion refers to nothing of the gallery,
  // which may be gone by the time the queue is drained.
  auto write = [this, png, folder = folder_ / SafeFileName(album), fileName, done = std::move(done)]() mutable {
    std::string error;
    fs::path written = png.empty() ? fs::path() : WriteNewFile(folder, fileName, png, &error);
    bool ok = !written.empty();
    std::string path = ok ? written.string() : (folder / SafeFileName(fileName)).string();
    if (done) completions_.Post([done = std::move(done), ok, path = std::move(path)] { done(ok, path); });
  };
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(write));
  if (writing_) return;
  writing_ = true;
  WorkerPool::Shared().Post([this] { WriteWaiting(); });
}

// One write at a time, in the order they were asked for, so a name taken
// twice numbers its pictures in saving order.
void DesktopGallery::WriteWaiting() {
  std::unique_lock lock(mutex_);
  while (!waiting_.empty()) {
    std::function<void()> write = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    write();
    write = nullptr;
    lock.lock();
  }
  writing_ = false;
  idle_.notify_all();
}

}  // namespace plumora
