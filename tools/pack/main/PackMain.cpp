// plumora-pack: command-line front of the packer.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "tools/pack/Packer.h"

namespace {

constexpr const char* kUsage =
    "usage: plumora-pack --content <tree> --out <server folder> --resources <resources folder>\n"
    "                    [--rsvg-convert <program>] [--raster-cache <dir> | --no-raster-cache]\n"
    "                    [--check] [--quiet | --verbose]\n"
    "\n"
    "Packs an authored content tree (see tools/pack/README.md) into a server folder:\n"
    "every bundle at <out>/<bundle path> with its .manifest beside it, and each\n"
    "stage's <out>/<stage>/version. Content that breaks the game's rules is refused\n"
    "with one line per problem, and nothing is written.\n"
    "\n"
    "  --content <dir>       the authored tree\n"
    "  --out <dir>           the server folder to write (created when missing)\n"
    "  --resources <dir>     the built-in resources, to check linked colours and the odd-eye record\n"
    "  --rsvg-convert <prog> the SVG rasteriser to run (default: rsvg-convert from PATH)\n"
    "  --raster-cache <dir>  where rasterised SVG pictures are kept between runs, keyed by\n"
    "                        the SVG's bytes and the rasteriser's options\n"
    "                        (default: $XDG_CACHE_HOME/plumora-pack, or ~/.cache/plumora-pack)\n"
    "  --no-raster-cache     rasterise every SVG picture again\n"
    "  --check               read and check only; write nothing\n"
    "  --quiet               no progress lines, only problems and the summary\n"
    "  --verbose             a progress line per picture and per bundle\n"
    "  --help                this text\n"
    "\n"
    "Exit status: 0 packed, 1 content refused, 2 bad command line.\n";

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
  ProgressPrinter(bool quiet, bool verbose) : quiet_(quiet), verbose_(verbose), terminal_(isatty(STDOUT_FILENO) == 1) {}
  ~ProgressPrinter() { Clear(); }

  void Stage(const std::string& line) { Show(line, true); }
  void Detail(const std::string& line) { Show(line, false); }
  // Takes the in-place line off the screen before other output.
  void Clear() {
    if (!shown_) return;
    std::cout << "\r\033[K" << std::flush;
    shown_ = false;
  }

 private:
  void Show(const std::string& line, bool stage) {
    if (quiet_) return;
    if (verbose_) {
      std::cout << line << "\n";
    } else if (terminal_) {
      std::size_t start = line.find_first_not_of(' ');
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

int main(int argc, char** argv) {
  plumora::pack::PackOptions options;
  options.rasterCache = DefaultRasterCache();
  bool quiet = false;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "plumora-pack: " << flag << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--content") {
      options.content = value("--content");
    } else if (arg == "--out") {
      options.output = value("--out");
    } else if (arg == "--resources") {
      options.resources = value("--resources");
    } else if (arg == "--rsvg-convert") {
      options.rsvgConvert = value("--rsvg-convert");
    } else if (arg == "--raster-cache") {
      options.rasterCache = value("--raster-cache");
    } else if (arg == "--no-raster-cache") {
      options.rasterCache.clear();
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--check") {
      options.checkOnly = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      std::cerr << "plumora-pack: unknown argument " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (options.content.empty() || options.resources.empty() || (options.output.empty() && !options.checkOnly)) {
    std::cerr << "plumora-pack: --content, --resources and --out are required\n" << kUsage;
    return 2;
  }
  // The packer reports resource problems itself, one line each.
  plumora::Log::SetStderr(false);

  if (quiet && verbose) {
    std::cerr << "plumora-pack: --quiet and --verbose cannot go together\n";
    return 2;
  }
  ProgressPrinter printer(quiet, verbose);
  auto report = plumora::pack::Pack(
      options, plumora::pack::PackProgress([&](const std::string& line) { printer.Stage(line); },
                                           [&](const std::string& line) { printer.Detail(line); }));
  printer.Clear();
  for (const auto& w : report.warnings) std::cerr << "warning: " << w << "\n";
  if (!report.ok()) {
    for (const auto& p : report.problems) std::cerr << p << "\n";
    std::cerr << "plumora-pack: refused: " << report.problems.size() << " problem"
              << (report.problems.size() == 1 ? "" : "s") << ", nothing written\n";
    return 1;
  }
  if (options.checkOnly) {
    std::cout << "plumora-pack: content is valid: " << report.bundles.size() << " bundles, " << report.bytesTotal
              << " bytes\n";
  } else {
    std::cout << "plumora-pack: " << report.written << " bundles written, " << report.unchanged
              << " bundles unchanged, " << report.bytesWritten << " bytes written (" << report.bytesTotal
              << " bytes in all); " << report.rasterised << " pictures rasterised, " << report.fromRasterCache
              << " from the raster cache\n";
  }
  return 0;
}
