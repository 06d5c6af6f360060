/*
 * Starts a program through posix_spawnp and leaves a detached thread to collect its exit status.
 */
#include "engine/services/ProcessStart.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace plumora {

bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number instead of setting errno, so strerror takes rc.
  if (rc != 0) {
    if (error) *error = std::strerror(rc);
    return false;
  }
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait with EINTR; trying again still reaps the child.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace plumora
