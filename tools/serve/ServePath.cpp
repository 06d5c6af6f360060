/*
 * Maps a request target to a regular file, first as text and then on disk. The text pass cuts the
 * query, decodes escapes and rebuilds the path from its segments; a fault there is 400. The disk
 * pass resolves symlinks and compares the result with the root; a miss there is 404. The content
 * type is chosen apart from this, from the name alone.
 */
#include "tools/serve/ServePath.h"

#include <algorithm>
#include <system_error>

#include "engine/core/Text.h"

namespace plumora {
namespace {

// Compares whole path elements, not characters: /srv/data2 is not inside /srv/data, though the
// string begins the same.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& p) {
  auto r = root.begin();
  auto q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    // A trailing separator of the root shows up as an empty last element.
    if (r->empty() && std::next(r) == root.end()) break;
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

ResolvedPath ResolveRequestPath(const std::filesystem::path& canonicalRoot, std::string_view target) {
  ResolvedPath bad{400, {}, {}};
  if (target.empty() || target.front() != '/') return bad;
  auto cut = target.find_first_of("?#");
  if (cut != std::string_view::npos) target = target.substr(0, cut);
  // Decoded after the cut, so an escaped "%3F" stays part of the name, and before the split, so
  // "%2e%2e" is seen as "..".
  auto decoded = PercentDecode(target);
  if (!decoded) return bad;
  if (decoded->find('\0') != std::string::npos) return bad;

  std::filesystem::path relative;
  std::size_t pos = 0;
  while (pos <= decoded->size()) {
    auto next = decoded->find('/', pos);
    if (next == std::string::npos) next = decoded->size();
    std::string_view segment(decoded->data() + pos, next - pos);
    if (segment == "..") return bad;
    // Segments hold no slash, so `relative` is never absolute; appending an absolute path would
    // replace the root.
    if (!segment.empty() && segment != ".") relative /= std::string(segment);
    pos = next + 1;
  }
  ResolvedPath notFound{404, {}, {}};
  if (relative.empty() || decoded->back() == '/') return notFound;

  std::error_code ec;
  // Accepts a path whose tail does not exist; the regular-file test below turns that into 404.
  auto resolved = std::filesystem::weakly_canonical(canonicalRoot / relative, ec);
  if (ec || !IsInside(canonicalRoot, resolved)) return notFound;
  if (!std::filesystem::is_regular_file(resolved, ec) || ec) return notFound;
  return {200, resolved, *decoded};
}

std::string ContentTypeFor(std::string_view requestPath) {
  auto cut = requestPath.find_first_of("?#");
  if (cut != std::string_view::npos) requestPath = requestPath.substr(0, cut);
  auto slash = requestPath.rfind('/');
  std::string_view name = slash == std::string_view::npos ? requestPath : requestPath.substr(slash + 1);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  // "version" must be the whole name, in either case; the others are suffixes.
  if (lower == "version" || EndsWith(lower, ".manifest") || EndsWith(lower, ".txt")) return "text/plain";
  if (EndsWith(lower, ".png")) return "image/png";
  if (EndsWith(lower, ".json")) return "application/json";
  if (EndsWith(lower, ".html")) return "text/html";
  // The web build's page: browsers compile a module as it streams in only when it says it is one.
  if (EndsWith(lower, ".wasm")) return "application/wasm";
  if (EndsWith(lower, ".js")) return "text/javascript";
  return "application/octet-stream";
}

}  // namespace plumora
