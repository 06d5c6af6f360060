// plumora-pack: command-line front of the packer.
#include <cstring>
#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "tools/pack/Packer.h"

namespace {

constexpr const char* kUsage =
    "usage: plumora-pack --content <tree> --out <server folder> --resources <resources folder>\n"
    "                    [--rsvg-convert <program>] [--check] [--quiet]\n"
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
    "  --check               read and check only; write nothing\n"
    "  --quiet               no progress lines\n"
    "  --help                this text\n"
    "\n"
    "Exit status: 0 packed, 1 content refused, 2 bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
  plumora::pack::PackOptions options;
  bool quiet = false;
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

  auto report = plumora::pack::Pack(options, [quiet](const std::string& line) {
    if (!quiet) std::cout << line << "\n";
  });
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
              << " bytes in all)\n";
  }
  return 0;
}
