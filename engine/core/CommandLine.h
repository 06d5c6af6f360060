#pragma once
// The command line of the tools (plumora-pack, plumora-serve): a table of
// flags, each with its value's name, its help line and a setter that says
// what a good value looks like, so every program answers --help, --version
// and a mistake the same way, in one line:
//
//   <program>: <flag> needs a value (see --help)
//   <program>: bad value for <flag>: "<value>" (<what is allowed>)
//   <program>: unknown option <argument> (see --help)
//
// \threadsafety plain data; one thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumora {

// The version every program reports with --version ("0.1.0").
const char* ProgramVersion();

class CommandLine {
 public:
  // `usage` is the first line of --help after "usage: "; `about` the lines
  // that follow it.
  CommandLine(std::string program, std::string usage, std::string about);

  // A flag with a value ("DIR"). `set` takes the value and \returns false
  // when it cannot be used; `allowed` then says what can.
  void Value(std::string flag, std::string valueName, std::string help, std::string allowed,
             std::function<bool(const std::string&)> set);
  // A switch without a value.
  void Switch(std::string flag, std::string help, std::function<void()> set);

  // Reads `args` (without the program name) through the table. --help and
  // --version print to standard output; a mistake prints its one line to
  // standard error. \returns nothing to go on, or the exit status to end
  // with (0 after --help or --version, 2 after a mistake).
  std::optional<int> Parse(const std::vector<std::string>& args) const;

  // The one-line complaint for something the table cannot check (a flag
  // that is required, two that exclude each other); \returns 2.
  int Refuse(const std::string& line) const;

  std::string Help() const;

 private:
  struct Flag {
    std::string name, valueName, help, allowed;
    std::function<bool(const std::string&)> set;  // with a value
    std::function<void()> on;                      // a switch
  };
  std::string program_, usage_, about_;
  std::vector<Flag> flags_;
};

}  // namespace plumora
