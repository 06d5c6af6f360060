// plumora-pack: command-line front of the packer.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "tools/pack/Packer.h"

namespace {

// Picks the cache folder used when no flag names one; a variable that is unset or empty is passed
// over. HOME=/root gives /root/.cache/plumora-pack. With neither variable the path is empty, the
// same value --no-raster-cache sets.
std::filesystem::path DefaultRasterCache() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "plumora-pack";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".cache" / "plumora-pack";
  return {};
}

// On a terminal, one line rewritten in place; elsewhere (a log, a build), a
// plain line per stage. --verbose: every line, plain.
class ProgressPrinter {
 public:
  // Whether standard output is a terminal is asked once, here, and holds for the printer's whole
  // life.
  ProgressPrinter(bool quiet, bool verbose) : quiet_(quiet), verbose_(verbose), terminal_(isatty(STDOUT_FILENO) == 1) {}
  // Harmless after an explicit Clear, which has already reset `shown_`.
  ~ProgressPrinter() { Clear(); }

  void Stage(const std::string& line) { Show(line, true); }
  // Differs from Stage just where output is neither verbose nor a terminal: there a detail line is
  // dropped, so a log keeps one line per stage.
  void Detail(const std::string& line) { Show(line, false); }
  // Takes the in-place line off the screen before other output.
  void Clear() {
    // Without an in-place line there is nothing to erase, which also keeps escape codes out of
    // logs and pipes.
    if (!shown_) return;
    std::cout << "\r\033[K" << std::flush;
    shown_ = false;
  }

 private:
  void Show(const std::string& line, bool stage) {
    if (quiet_) return;
    if (verbose_) {
      // Verbose is tested before the terminal, so its lines stay on the screen and `shown_`
      // remains false.
      std::cout << line << "\n";
    } else if (terminal_) {
      // Indentation is removed for the in-place line. A line of nothing but spaces has no first
      // character to find and is printed whole.
      std::size_t start = line.find_first_not_of(' ');
      // The old line is erased first, or the tail of a longer one would remain. With no newline at
      // the end, the flush is what makes the text appear.
      std::cout << "\r\033[K" << line.substr(start == std::string::npos ? 0 : start) << std::flush;
      shown_ = true;
    } else if (stage) {
      std::cout << line << "\n";
    }
  }

  bool quiet_, verbose_, terminal_;
  bool shown_ = false;
};

}  // namespace

// Sets the defaults, lets the flags overwrite them, checks the combination, then runs the packer
// and reports. Problems and warnings go to standard error, progress and the success summary to
// standard output.
int main(int argc, char** argv) {
  plumora::pack::PackOptions options;
  // Set before parsing, so that --raster-cache can replace it and --no-raster-cache can clear it.
  options.rasterCache = DefaultRasterCache();
  bool quiet = false;
  bool verbose = false;
  plumora::CommandLine flags(
      "plumora-pack",
      "plumora-pack --content <tree> --out <server folder> --resources <resources folder>\n"
      "                    [--rsvg-convert <program>] [--raster-cache <dir> | --no-raster-cache]\n"
      "                    [--check] [--quiet | --verbose]",
      "\n"
      "Packs an authored content tree (docs/authoring.md) into a server folder:\n"
      "every bundle at <out>/<bundle path> with its .manifest beside it and a copy\n"
      "under its content-addressed name <bundle>.<hash>, and each stage's\n"
      "<out>/<stage>/version. Content that breaks the game's rules is refused\n"
      "with one line per problem, and nothing is written.\n"
      "Exit status: 0 packed, 1 content refused, 2 bad command line.");
  // Makes the handler for a folder flag. It keeps a reference to the field of `options` it was
  // given, so `options` has to outlive the parsing; an empty value is answered with false.
  auto folder = [](std::filesystem::path& to) {
    return [&to](const std::string& v) {
      to = v;
      return !v.empty();
    };
  };
  flags.Value("--content", "<dir>", "the authored tree", "a folder", folder(options.content));
  flags.Value("--out", "<dir>", "the server folder to write (created when missing)", "a folder",
              folder(options.output));
  flags.Value("--resources", "<dir>", "the built-in resources, to check linked colours, palettes and the odd-eye record",
              "a folder", folder(options.resources));
  flags.Value("--rsvg-convert", "<prog>", "the SVG rasteriser to run (default: rsvg-convert from PATH)", "a program",
              [&](const std::string& v) {
                options.rsvgConvert = v;
                return !v.empty();
              });
  flags.Value("--raster-cache", "<dir>",
              "where rasterised SVG pictures are kept between runs, keyed by\n"
              "the SVG's bytes and the rasteriser's options\n"
              "(default: $XDG_CACHE_HOME/plumora-pack, or ~/.cache/plumora-pack)",
              "a folder", folder(options.rasterCache));
  flags.Switch("--no-raster-cache", "rasterise every SVG picture again", [&] { options.rasterCache.clear(); });
  flags.Switch("--check", "read and check only; write nothing", [&] { options.checkOnly = true; });
  flags.Switch("--quiet", "no progress lines, only problems and the summary", [&] { quiet = true; });
  flags.Switch("--verbose", "a progress line per picture and per bundle", [&] { verbose = true; });
  // A status from Parse ends the program here, before any content is read.
  if (auto status = flags.Parse(std::vector<std::string>(argv + 1, argv + argc))) return *status;
  // --out may be left out together with --check, which writes nothing.
  if (options.content.empty() || options.resources.empty() || (options.output.empty() && !options.checkOnly))
    return flags.Refuse("--content, --resources and --out are required (see --help)");
  if (quiet && verbose) return flags.Refuse("--quiet and --verbose cannot go together");
  // The packer reports resource problems itself, one line each.
  plumora::Log::SetStderr(false);

  // Created after parsing because it copies both switches.
  ProgressPrinter printer(quiet, verbose);
  // The two callbacks hold references to `printer`, which therefore has to exist for the whole
  // call.
  auto report = plumora::pack::Pack(
      options, plumora::pack::PackProgress([&](const std::string& line) { printer.Stage(line); },
                                           [&](const std::string& line) { printer.Detail(line); }));
  // Must come before the lines below, or the first of them would be joined to the progress line
  // still on the screen.
  printer.Clear();
  // Warnings are shown whether or not the content is accepted, and do not change the exit status.
  for (const auto& w : report.warnings) std::cerr << "warning: " << w << "\n";
  if (!report.ok()) {
    for (const auto& p : report.problems) std::cerr << p << "\n";
    std::cerr << "plumora-pack: refused: " << report.problems.size() << " problem"
              << (report.problems.size() == 1 ? "" : "s") << ", nothing written\n";
    return 1;
  }
  // A check has written nothing, so it reports totals instead of written and unchanged counts.
  if (options.checkOnly) {
    std::cout << "plumora-pack: content is valid: " << report.bundles.size() << " bundles, " << report.bytesTotal
              << " bytes\n";
  } else {
    // Printed under --quiet as well, since it does not pass through the printer.
    std::cout << "plumora-pack: " << report.written << " bundles written, " << report.unchanged
              << " bundles unchanged, " << report.bytesWritten << " bytes written (" << report.bytesTotal
              << " bytes in all); " << report.rasterised << " pictures rasterised, " << report.fromRasterCache
              << " from the raster cache\n";
  }
  return 0;
}
