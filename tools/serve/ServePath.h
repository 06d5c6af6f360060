#pragma once
// Turning a request target into a file under the served folder. This is the
// server's only guard against requests that try to reach outside the folder,
// so it is kept apart from the socket code and tested with hostile paths.
//
// \threadsafety pure functions (they read the file system); any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumora {

struct ResolvedPath {
  int status = 404;            // 200 when `file` names a regular file inside the root
  std::filesystem::path file;  // canonical, symlinks resolved
  std::string decodedPath;     // the decoded request path (set with 200)
};

// `canonicalRoot` must already be canonical. A target that is not an origin-form
// path, has a broken escape, a NUL or a ".." segment gives 400; anything that is
// not a regular file inside the root after resolving symlinks gives 404.
ResolvedPath ResolveRequestPath(const std::filesystem::path& canonicalRoot, std::string_view target);

// By the requested name (not a symlink's target): bundles have no extension and
// are application/octet-stream; manifests and stage version files are text/plain.
std::string ContentTypeFor(std::string_view requestPath);

}  // namespace plumora
