// Packing a content tree from scratch (no raster cache) against the work it
// cannot avoid: rsvg-convert run on the same SVG files with the same sizes, on
// every core, its PNG output read from a pipe and thrown away. Rounds are
// interleaved (pack, baseline, pack, ...) so a busy machine slows both alike.
//   bench_pack [rounds] [tree] [resources]   (default: the demo tree the build drew)
// Prints medians and ranges of wall time and CPU time (this process and its children).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "tools/pack/Packer.h"
#include "tools/pack/SvgRasterizer.h"

// POSIX leaves this declaration to the program; the spawned rasteriser gets this process's
// environment through it.
extern char** environ;

namespace fs = std::filesystem;
using namespace plumora;

namespace {

// Both in seconds. CPU time adds up over cores, so it can exceed wall time: 8 cores busy for 2 s
// make 16 s.
struct Sample {
  double wall = 0, cpu = 0;
};

// User plus system time. RUSAGE_CHILDREN covers only children that have ended and been waited for,
// so a child's time appears here after its waitpid.
double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
  }
  return total;
}

// The work must join its threads and wait for its children before it returns, or their time falls
// outside the sample.
template <class F>
Sample Measure(F&& work) {
  double c0 = CpuSeconds();
  auto t0 = std::chrono::steady_clock::now();
  work();
  Sample s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  s.cpu = CpuSeconds() - c0;
  return s;
}

// One rasteriser run, its output drained.
bool RunRasterizer(const std::vector<std::string>& args) {
  // posix_spawnp wants a null-terminated array of non-const pointers, so the arguments are copied,
  // and the copy has to outlive the call.
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  // Several threads spawn at once. Without close-on-exec another child could inherit this write
  // end, and the read loop would see no end of file until that child exited too. The dup2 below
  // clears the flag on the child's stdout.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end must go before reading, or the loop below would never reach end of
  // file.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return false;
  }
  // Reading on until the end keeps the child from blocking on a full pipe.
  char buffer[65536];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  // Waiting reaps the child, which also brings its CPU time into CpuSeconds.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Print(const char* what, std::vector<Sample> v) {
  auto line = [&](const char* unit, auto get) {
    std::vector<double> x;
    for (auto& s : v) x.push_back(get(s));
    std::sort(x.begin(), x.end());
    // With an even count this takes the upper of the two middle values: of 4 samples, the third
    // smallest. The vector must not be empty.
    std::printf("  %-44s %s median %7.2f s  (range %.2f - %.2f)\n", what, unit, x[x.size() / 2], x.front(), x.back());
  };
  line("wall", [](const Sample& s) { return s.wall; });
  line("CPU ", [](const Sample& s) { return s.cpu; });
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and becomes 1 round, so the medians have at least one
  // sample.
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  fs::path tree = argc > 2 ? fs::path(argv[2]) : fs::path(PLUMORA_BINARY_DIR) / "demo/content";
  fs::path resources = argc > 3 ? fs::path(argv[3]) : fs::path(PLUMORA_SOURCE_DIR) / "resources";
  Log::SetStderr(false);
  fs::path temp = fs::temp_directory_path() / ("plumora-pack-bench-" + std::to_string(::getpid()));
  pack::PackOptions options;
  options.content = tree;
  options.resources = resources;

  std::vector<Sample> packs, baselines;
  std::vector<std::pair<fs::path, pack::SvgSize>> files;
  pack::PackReport report;
  for (int round = 0; round < rounds; ++round) {
    // A new output folder each round, so no round packs over the output of the one before.
    options.output = temp / ("served" + std::to_string(round));
    packs.push_back(Measure([&] { report = pack::Pack(options); }));
    if (!report.ok()) {
      std::fprintf(stderr, "packing failed: %s\n", report.problems.front().c_str());
      return 1;
    }
    // The baseline gets the files and sizes this round's pack reports as rasterised, so both sides
    // cover the same pictures.
    files = report.rasterisedFiles;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    baselines.push_back(Measure([&] {
      auto work = [&] {
        // The atomic counter hands each index to one thread, so a thread that finishes early takes
        // the next file; a thread stops at its first index past the end.
        for (std::size_t i = next++; i < files.size(); i = next++)
          if (!RunRasterizer(pack::RasterizerArguments(files[i].first, files[i].second, options.rsvgConvert)))
            failed = true;
      };
      std::vector<std::thread> threads;
      // Counting from 1 leaves a share for this thread, which works too: 8 hardware threads start
      // 7 more. An unknown count is reported as 0 and leaves this thread alone.
      for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(work);
      work();
      // Joined inside the measured work, so the wall time runs to the last file and the failure
      // flag is final when read below.
      for (auto& t : threads) t.join();
    }));
    if (failed) {
      std::fprintf(stderr, "the rasteriser failed\n");
      return 1;
    }
  }
  std::printf("%zu bundles, %zu SVG pictures, %llu bundle bytes, %d rounds, %u hardware threads\n", report.bundles.size(),
              files.size(), static_cast<unsigned long long>(report.bytesTotal), rounds,
              std::thread::hardware_concurrency());
  Print("pack from scratch (no raster cache)", packs);
  Print("baseline: rsvg-convert alone, every core", baselines);
  auto median = [](std::vector<Sample> v, auto get) {
    std::vector<double> x;
    for (auto& s : v) x.push_back(get(s));
    std::sort(x.begin(), x.end());
    return x[x.size() / 2];
  };
  auto wall = [](const Sample& s) { return s.wall; };
  auto cpu = [](const Sample& s) { return s.cpu; };
  // Each side's median is taken on its own, then divided: 12 s against 10 s prints 1.20.
  std::printf("  ratio of medians: wall %.2f, CPU %.2f (goal: wall <= 1.3)\n", median(packs, wall) / median(baselines, wall),
              median(packs, cpu) / median(baselines, cpu));
  // With an error code the removal reports failure instead of throwing, so leftover files do not
  // spoil a finished run.
  std::error_code ec;
  fs::remove_all(temp, ec);
  return 0;
}
