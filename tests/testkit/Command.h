#pragma once
// Runs a shell command line and waits for it: what it wrote to its standard
// output (add 2>&1 to the line for its errors too) and how it ended.
// The line is the test's own: quote any path in it for the shell.

#include <string>

namespace plumora::testkit {

struct CommandResult {
  int status = -1;     // the exit status; -1 when it did not exit (a signal) or could not start
  std::string output;  // everything it wrote to standard output
};

CommandResult RunCommand(const std::string& line);

}  // namespace plumora::testkit
