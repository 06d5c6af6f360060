// Re-packing an unchanged tree: with the raster cache filled by the first run
// against the baseline of rasterising every SVG picture again (no cache).
//   bench_repack [TREE [RESOURCES]]   (default: the demo tree the build drew)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "tools/pack/Packer.h"

namespace fs = std::filesystem;
using namespace plumora;

namespace {

// The wall time covers the whole Pack call on a monotonic clock, and the report is overwritten on
// every call, so counts must be read before the next run.
double Seconds(const pack::PackOptions& options, pack::PackReport& report) {
  auto start = std::chrono::steady_clock::now();
  report = pack::Pack(options);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  fs::path tree = argc > 1 ? fs::path(argv[1]) : fs::path(PLUMORA_BINARY_DIR) / "demo/content";
  fs::path resources = argc > 2 ? fs::path(argv[2]) : fs::path(PLUMORA_SOURCE_DIR) / "resources";
  Log::SetStderr(false);
  // The process id in the name keeps benches running at the same time out of each other's output
  // and cache.
  fs::path temp = fs::temp_directory_path() / ("plumora-repack-" + std::to_string(::getpid()));
  pack::PackOptions options;
  options.content = tree;
  options.resources = resources;
  options.output = temp / "served";
  options.rasterCache = temp / "rasters";

  pack::PackReport report;
  double first = Seconds(options, report);
  if (!report.ok()) {
    std::fprintf(stderr, "packing failed: %s\n", report.problems.front().c_str());
    return 1;
  }
  double cached = Seconds(options, report);
  // Taken now because the baseline run below reuses the same report.
  std::size_t fromCache = report.fromRasterCache;
  pack::PackOptions uncached = options;
  // An empty path packs without the cache; the output folder stays the same, so this run also goes
  // over an already packed tree and differs from the cached one only in the cache.
  uncached.rasterCache.clear();
  double baseline = Seconds(uncached, report);
  std::printf("first pack (empty raster cache)       %7.2f s\n", first);
  std::printf("unchanged re-pack, raster cache       %7.2f s  (%zu pictures from the cache)\n", cached, fromCache);
  std::printf("unchanged re-pack, no cache (baseline) %6.2f s  (%zu pictures rasterised)\n", baseline, report.rasterised);
  // With an error code, a failed cleanup does not throw after the figures are printed.
  std::error_code ec;
  fs::remove_all(temp, ec);
  return 0;
}
