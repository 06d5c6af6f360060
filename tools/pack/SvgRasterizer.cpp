/*
 * Runs the external SVG rasteriser as a child process and turns what it prints into an image.
 * CheckRasterizer starts it once with --version to learn whether it works at all; RasterizeSvg
 * builds the command line with RasterizerArguments, collects the PNG through a pipe, waits for the
 * child and decodes the bytes. Failures come back as text in the result, and each child that was
 * started is waited for before the function returns.
 */
#include "tools/pack/SvgRasterizer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/io/Png.h"

extern char** environ;

namespace plumora::pack {

std::vector<std::string> RasterizerArguments(const std::filesystem::path& svg, const SvgSize& size,
                                             const std::string& program) {
  std::vector<std::string> args = {program, "--format=png"};
  // A side of 0 gets no option, which leaves it to the rasteriser: width 64 and height 0 give just
  // --width=64.
  if (size.width > 0) args.push_back("--width=" + std::to_string(size.width));
  if (size.height > 0) args.push_back("--height=" + std::to_string(size.height));
  if (size.width > 0 && size.height > 0) args.push_back("--keep-aspect-ratio");
  // "--" keeps a file name that starts with "-" from being read as an option.
  args.push_back("--");
  args.push_back(svg.string());
  return args;
}

std::optional<std::string> CheckRasterizer(const std::string& program) {
  std::string flag = "--version";
  char* argv[] = {const_cast<char*>(program.c_str()), flag.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams are discarded, so the version text does not mix with the packer's own
  // lines.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so `rc` is what strerror needs, not errno.
  if (rc != 0) return "cannot run " + program + ": " + std::strerror(rc);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return program + " --version was stopped by signal " + std::to_string(WTERMSIG(status));
  // A shell answers 127 for a program it cannot find, 126 for one it cannot start.
  if (WEXITSTATUS(status) != 0)
    return program + " --version failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
  return std::nullopt;
}

Result<Image> RasterizeSvg(const std::filesystem::path& svg, const SvgSize& size, const std::string& program,
                           std::vector<std::uint8_t>* written) {
  using R = Result<Image>;
  std::vector<std::string> args = RasterizerArguments(svg, size, program);
  std::vector<char*> argv;
  // `argv` points into the strings of `args`, which must stay unchanged until the child has been
  // started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the dup2 action below gives it the write
  // end as standard output.
  if (pipe2(out, O_CLOEXEC) != 0) return R::Fail(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would wait forever for an end of
  // file.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return R::Fail("cannot run " + program + ": " + std::strerror(rc));
  }
  std::vector<std::uint8_t> png;
  constexpr std::size_t kMaxOutput = 256u << 20;
  std::uint8_t buffer[65536];
  bool tooLarge = false;
  // The output is drained before waitpid: a child blocked on a full pipe would not exit, and both
  // sides would wait for each other.
  for (;;) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (png.size() + static_cast<std::size_t>(n) > kMaxOutput) {
      tooLarge = true;
      break;
    }
    png.insert(png.end(), buffer, buffer + n);
  }
  // Closing the read end first makes further writes fail in a child that was cut off at the limit,
  // so the wait below does not hang on a full pipe.
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested before the exit status, since a child cut off this way may well fail too and the size
  // is the real reason.
  if (tooLarge) return R::Fail("rasterised picture is larger than " + std::to_string(kMaxOutput) + " bytes");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return R::Fail(program + " failed on " + svg.string() + " (status " + std::to_string(WEXITSTATUS(status)) + ")");
  auto image = DecodePng(png);
  if (!image) return R::Fail("rasterised picture cannot be read: " + image.error());
  // Handed over after decoding has succeeded, so on failure the caller's buffer is left untouched.
  if (written) *written = std::move(png);
  return image;
}

}  // namespace plumora::pack
