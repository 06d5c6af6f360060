/*
 * Collects a child shell's output through a pipe until end of file, then turns its wait status
 * into a plain number.
 */
#include "tests/testkit/Command.h"

#include <sys/wait.h>

#include <cstdio>

namespace plumora::testkit {

CommandResult RunCommand(const std::string& line) {
  CommandResult result;
  FILE* p = ::popen(line.c_str(), "r");
  if (!p) return result;
  char buf[65536];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) result.output.append(buf, n);
  int status = ::pclose(p);
  // WEXITSTATUS has meaning only after WIFEXITED holds.
  result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace plumora::testkit
