/*
 * Keeps the flags in one table, in the order they were added, and uses it both to read arguments
 * and to lay out the help text. Setters run as their arguments are reached, so those before a
 * mistake have already taken effect when Parse returns 2.
 */
#include "engine/core/CommandLine.h"

#include <algorithm>
#include <iostream>

namespace plumora {

const char* ProgramVersion() { return PLUMORA_VERSION; }

CommandLine::CommandLine(std::string program, std::string usage, std::string about)
    : program_(std::move(program)), usage_(std::move(usage)), about_(std::move(about)) {}

// valueName must not be empty: Parse takes a flag without one for a switch and calls its `on`,
// which is left unset here.
void CommandLine::Value(std::string flag, std::string valueName, std::string help, std::string allowed,
                        std::function<bool(const std::string&)> set) {
  flags_.push_back({std::move(flag), std::move(valueName), std::move(help), std::move(allowed), std::move(set), {}});
}

void CommandLine::Switch(std::string flag, std::string help, std::function<void()> set) {
  flags_.push_back({std::move(flag), "", std::move(help), "", {}, std::move(set)});
}

int CommandLine::Refuse(const std::string& line) const {
  std::cerr << program_ << ": " << line << "\n";
  return 2;
}

std::optional<int> CommandLine::Parse(const std::vector<std::string>& args) const {
  // A pass of its own, so that help or version is answered before any setter runs, wherever it
  // stands among the arguments.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << Help();
      return 0;
    }
    if (a == "--version") {
      std::cout << program_ << " " << ProgramVersion() << "\n";
      return 0;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Flag* flag = nullptr;
    std::string value;
    bool inline_ = false;
    for (const Flag& f : flags_) {
      if (a == f.name) {
        flag = &f;
        break;
      }
      // For a flag "--dir", the argument "--dir=out" gives the value "out", and "--dir=" gives an
      // empty value that still goes to the setter. A switch written with "=" matches nothing and
      // is refused as unknown.
      if (!f.valueName.empty() && a.rfind(f.name + "=", 0) == 0) {
        flag = &f;
        value = a.substr(f.name.size() + 1);
        inline_ = true;
        break;
      }
    }
    if (!flag) return Refuse("unknown option " + a + " (see --help)");
    if (flag->valueName.empty()) {
      flag->on();
      continue;
    }
    if (!inline_) {
      if (i + 1 >= args.size()) return Refuse(flag->name + " needs a value (see --help)");
      // The next argument is taken as it stands, even with a leading dash, and skipped by the
      // loop.
      value = args[++i];
    }
    if (!flag->set(value)) return Refuse("bad value for " + flag->name + ": \"" + value + "\" (" + flag->allowed + ")");
  }
  return std::nullopt;
}

std::string CommandLine::Help() const {
  std::string out = "usage: " + usage_ + "\n" + about_;
  if (!about_.empty() && about_.back() != '\n') out += "\n";
  out += "\n";
  std::size_t width = 0;
  // "--dir DIR" takes 5 + 1 + 3 = 9 characters, as many as "--version"; with the gap of 2 the left
  // column is then 11 wide.
  for (const Flag& f : flags_) width = std::max(width, f.name.size() + (f.valueName.empty() ? 0 : 1 + f.valueName.size()));
  width = std::max(width, std::string("--version").size()) + 2;
  auto line = [&](const std::string& left, const std::string& help) {
    std::string l = left;
    l.resize(width, ' ');
    // A help text of several lines goes on under its first.
    std::string text;
    for (char c : help) text += c == '\n' ? "\n" + std::string(width + 2, ' ') : std::string(1, c);
    out += "  " + l + text + "\n";
  };
  for (const Flag& f : flags_) line(f.valueName.empty() ? f.name : f.name + " " + f.valueName, f.help);
  line("--version", "the program's version");
  line("--help", "this text");
  return out;
}

}  // namespace plumora
