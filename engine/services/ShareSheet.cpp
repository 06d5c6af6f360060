/*
 * Writes shared files on the worker pool and starts the desktop's opener on each, counting
 * unfinished jobs in running_ so that WaitIdle and the destructor can wait for them.
 */
#include "engine/services/ShareSheet.h"

#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/io/WorkerPool.h"
#include "engine/services/GallerySaver.h"
#include "engine/services/ProcessStart.h"

namespace plumora {

DesktopShareSheet::~DesktopShareSheet() { WaitIdle(); }

void DesktopShareSheet::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

void DesktopShareSheet::Share(Request request, Shown done) {
  {
    std::lock_guard lock(mutex_);
    // Counted before the job is posted, so a WaitIdle right after Share already sees it.
    ++running_;
  }
  // The job owns the request; the completion refers to nothing of the sheet.
  WorkerPool::Shared().Post([this, request = std::move(request), done = std::move(done)]() mutable {
    // An empty request reports false.
    bool ok = !request.files.empty();
    for (const File& f : request.files) {
      std::string error;
      std::filesystem::path path = WriteNewFile(folder_, f.name, f.bytes, &error);
      if (path.empty()) {
        Log::Error("cannot share " + f.name + ": " + error);
        ok = false;
        continue;
      }
      if (!StartDetached(opener_, {path.string()}, &error)) {
        Log::Error("cannot start " + opener_ + " to share " + path.string() + ": " + error);
        ok = false;
      }
    }
    // Posted before the count drops, so the completion is already queued when WaitIdle returns.
    if (done) completions_.Post([done = std::move(done), ok] { done(ok); });
    request = Request{};
    std::lock_guard lock(mutex_);
    // Notifying under the lock keeps a waiting destructor from going on until the call is over.
    if (--running_ == 0) idle_.notify_all();
  });
}

}  // namespace plumora
