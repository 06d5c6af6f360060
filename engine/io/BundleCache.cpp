#include "engine/io/BundleCache.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>

#include "engine/core/Text.h"
#include "engine/io/FileSync.h"

namespace plumora {
namespace {

// Temporary files: the order record's, beside it in a name's folder, and the
// downloads', in the bundles folder itself. '~' never starts a name's folder
// (EncodeName escapes it, and a cut name has its prefix before it), so no
// download's file can stand where a name's folder belongs, whatever a file
// system makes of letter case. Older builds downloaded into the name's folder
// with kTempPrefix; the sweep still removes those.
constexpr std::string_view kTempPrefix = ".tmp-";
constexpr std::string_view kDownloadPrefix = "~download-";
constexpr const char* kOrderFile = "order";

std::atomic<std::uint64_t> tempCounter{0};

std::string UniqueSuffix() {
  static const std::uint64_t salt = std::random_device{}();
  return std::to_string(::getpid()) + "-" + std::to_string(salt % 1000000007) + "-" +
         std::to_string(tempCounter.fetch_add(1));
}

// A version file's name is exactly the hash's canonical hex form.
std::optional<Hash128> VersionOfFileName(const std::string& fileName) {
  auto h = Hash128::FromHex(fileName);
  if (!h || h->ToHex() != fileName) return std::nullopt;
  return h;
}

}  // namespace

BundleCache::BundleCache(std::filesystem::path root) : folder_(std::move(root) / "bundles") {}

std::string BundleCache::EncodeName(std::string_view name) {
  if (name.empty()) return "%";
  if (name == ".") return "%2E";
  if (name == "..") return "%2E%2E";
  std::string out = PercentEncode(name, [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
  if (out.size() <= kMaxFolderName) return out;
  // Too long for a file name: a readable prefix (cut between escapes) and the
  // hash of the whole name. '~' is always escaped above, so a cut name can
  // never equal the plain encoding of another name.
  std::size_t cut = kLongNamePrefix;
  while (cut > 0 && (out[cut - 1] == '%' || (cut > 1 && out[cut - 2] == '%'))) --cut;
  return out.substr(0, cut) + "~" + HashBytes(name).ToHex();
}

std::filesystem::path BundleCache::FolderOf(std::string_view name) const { return folder_ / EncodeName(name); }

std::filesystem::path BundleCache::PathOf(std::string_view name, const Hash128& hash) const {
  return FolderOf(name) / hash.ToHex();
}

bool BundleCache::IsCached(std::string_view name, const Hash128& hash) const {
  if (hash.IsZero()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(name, hash), ec);
}

std::vector<Hash128> BundleCache::ReadOrder(const std::filesystem::path& folder) const {
  std::vector<Hash128> order;
  std::ifstream in(folder / kOrderFile);
  std::string line;
  while (std::getline(in, line)) {
    if (auto h = VersionOfFileName(line)) {
      if (std::find(order.begin(), order.end(), *h) == order.end()) order.push_back(*h);
    }
  }
  return order;
}

bool BundleCache::WriteOrder(const std::filesystem::path& folder, const std::vector<Hash128>& order) {
  auto temp = folder / (std::string(kTempPrefix) + "order-" + UniqueSuffix());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const auto& h : order) out << h.ToHex() << '\n';
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  // As for a version: a folder in the record's place would keep it from ever being written.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(folder / kOrderFile, ec)))
    std::filesystem::remove_all(folder / kOrderFile, ec);
  std::filesystem::rename(temp, folder / kOrderFile, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::vector<Hash128> BundleCache::ListVersions(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto folder = FolderOf(name);
  // One look at the folder: the version files there and whether it holds a
  // record (a name's first version has none). Loading each bundle lists its
  // versions, on the main thread.
  std::vector<Hash128> files;
  bool recorded = false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string fileName = it->path().filename().string();
    std::error_code type;
    if (fileName == kOrderFile) {
      recorded = true;
    } else if (auto h = VersionOfFileName(fileName); h && it->is_regular_file(type)) {
      files.push_back(*h);
    }
  }
  std::vector<Hash128> versions;
  if (recorded)
    for (const auto& h : ReadOrder(folder))
      if (std::find(files.begin(), files.end(), h) != files.end()) versions.push_back(h);

  // Versions the record does not know (a record lost with a crash, or the
  // first version of a name) count as older than every recorded one, in the
  // order of their file times.
  std::vector<std::pair<std::filesystem::file_time_type, Hash128>> strays;
  for (const auto& h : files) {
    if (std::find(versions.begin(), versions.end(), h) != versions.end()) continue;
    strays.emplace_back(std::filesystem::file_time_type{}, h);
  }
  if (strays.size() > 1) {
    for (auto& [time, h] : strays) time = std::filesystem::last_write_time(folder / h.ToHex(), ec);
    std::sort(strays.begin(), strays.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.ToHex() < b.second.ToHex();
    });
  }
  std::vector<Hash128> out;
  for (auto& s : strays) out.push_back(s.second);
  out.insert(out.end(), versions.begin(), versions.end());
  return out;
}

bool BundleCache::Remove(std::string_view name, const Hash128& hash) {
  std::lock_guard lock(mutex_);
  auto folder = FolderOf(name);
  std::error_code ec;
  bool removed = std::filesystem::remove(folder / hash.ToHex(), ec);
  auto order = ReadOrder(folder);
  auto it = std::find(order.begin(), order.end(), hash);
  if (it != order.end()) {
    order.erase(it);
    WriteOrder(folder, order);
  }
  return removed;
}

void BundleCache::RemoveAll(std::string_view name) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  std::filesystem::remove_all(FolderOf(name), ec);
}

void BundleCache::ClearAll() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::size_t BundleCache::SweepTemporaries() {
  std::lock_guard lock(mutex_);
  std::size_t removed = 0;
  std::error_code ec;
  std::vector<std::filesystem::path> doomed;
  for (std::filesystem::directory_iterator names(folder_, ec), end; !ec && names != end; names.increment(ec)) {
    std::error_code inner;
    if (!names->is_directory(inner)) {
      if (names->path().filename().string().starts_with(kDownloadPrefix)) doomed.push_back(names->path());
      continue;
    }
    for (std::filesystem::directory_iterator it(names->path(), inner), stop; !inner && it != stop;
         it.increment(inner)) {
      if (it->path().filename().string().starts_with(kTempPrefix)) doomed.push_back(it->path());
    }
  }
  for (const auto& p : doomed)
    if (std::filesystem::remove(p, ec)) ++removed;
  return removed;
}

std::filesystem::path BundleCache::TemporaryPath(std::string* error) {
  // Made once: later calls find it (one look, where a name's folder would
  // cost the caller a folder made per bundle).
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec && error) *error = "cannot make the cache folder " + folder_.string() + ": " + ec.message();
  return folder_ / (std::string(kDownloadPrefix) + UniqueSuffix());
}

std::string BundleCache::Commit(std::string_view name, const Hash128& hash, const std::filesystem::path& file) {
  if (hash.IsZero()) return "a bundle without a hash is never cached";
  std::lock_guard lock(mutex_);
  auto folder = FolderOf(name);
  std::error_code ec;
  const bool fresh = std::filesystem::create_directories(folder, ec);
  const auto target = folder / hash.ToHex();
  // A folder where the version's file belongs (made by hand or by another
  // program) would fail this commit, and every later one, forever; the cache
  // holds only what can be fetched again, so it gives way.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(target, ec))) std::filesystem::remove_all(target, ec);
  std::filesystem::rename(file, target, ec);
  if (ec) return "cannot move the download into the cache: " + ec.message();
  // The first version in a new folder needs no record: a version the record
  // does not list counts as older than every listed one, and there is no other.
  // The record is written when a second version comes (each of a first visit's
  // commits saves reading a missing record and writing and renaming a new one).
  if (fresh) {
    SyncFiles();
    return {};
  }
  auto order = ReadOrder(folder);
  order.erase(std::remove(order.begin(), order.end(), hash), order.end());
  order.push_back(hash);
  // Without the record the version is still cached and listed, only older than
  // it should be; not worth failing a good download for.
  WriteOrder(folder, order);
  SyncFiles();
  return {};
}

}  // namespace plumora
