#pragma once
// The on-disk bundle cache: `<root>/bundles/<encoded name>/<hash hex>`, one file
// per cached version of a bundle. Beside the versions each name folder keeps an
// `order` record (hashes oldest first), so "the newest cached version" survives
// restarts and does not depend on file times. A version the record does not
// list counts as older than every listed one (so the first version of a name
// needs no record: it is written when a second one comes).
//
// Writing a version: download into TemporaryPath() (a fresh file in the
// bundles folder), then Commit, which moves it into the name's folder and
// records it (the order record too is written to a temporary file and
// renamed), so no reader ever sees a half-written file. A crash leaves at most
// a temporary file, which SweepTemporaries removes.
//
// Nothing is flushed to the device: the cache holds data that can be fetched
// again, and every open verifies a version's hash (BundleFetch), so a power cut
// can cost a download but never give a wrong bundle.
//
// \threadsafety every operation may be called from any thread; the order
// record is updated under a lock. The object must outlive every download that
// will Commit into it.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Hash.h"

namespace plumora {

class BundleCache {
 public:
  explicit BundleCache(std::filesystem::path root);

  // <root>/bundles
  const std::filesystem::path& folder() const { return folder_; }

  // Longest folder name EncodeName gives: well inside the usual 255-byte limit
  // for a file name, with room for nothing else (versions are files inside).
  static constexpr std::size_t kMaxFolderName = 160;
  static constexpr std::size_t kLongNamePrefix = 96;

  // The folder name for a bundle name: bytes outside [a-z0-9._-] become %XX
  // (upper-case hex, so "A" and "a" stay apart on case-blind file systems), "."
  // and ".." become "%2E" and "%2E%2E", and the empty name becomes "%". An
  // encoding longer than kMaxFolderName is cut to its first (at most)
  // kLongNamePrefix bytes, "~" and the 32 hex digits of the whole name's hash,
  // so any name the catalogue can hold fits a file name.
  // Different names give different folder names (long ones up to a hash collision).
  static std::string EncodeName(std::string_view name);

  std::filesystem::path PathOf(std::string_view name, const Hash128& hash) const;
  // The all-zero hash is never cached.
  bool IsCached(std::string_view name, const Hash128& hash) const;
  // Cached versions, oldest first: the last one is the newest.
  std::vector<Hash128> ListVersions(std::string_view name) const;
  // \returns whether a cached version was removed.
  bool Remove(std::string_view name, const Hash128& hash);
  void RemoveAll(std::string_view name);
  // Empties the whole cache.
  void ClearAll();
  // Removes temporary files left by downloads that never finished. Call when no
  // download into this cache is running (at start-up). \returns files removed.
  std::size_t SweepTemporaries();

  // A fresh file name for a download, in the bundles folder (made if missing;
  // when it cannot be made, `error` says why and the name is still returned).
  std::filesystem::path TemporaryPath(std::string* error = nullptr);
  // Moves a complete, already verified download into place as version `hash`
  // of `name` and makes it the newest version; a folder standing where the
  // version's file (or the order record) belongs is removed first. \returns an
  // error text, empty on success; on failure `file` is left where it was.
  std::string Commit(std::string_view name, const Hash128& hash, const std::filesystem::path& file);

 private:
  std::filesystem::path FolderOf(std::string_view name) const;
  std::vector<Hash128> ReadOrder(const std::filesystem::path& folder) const;
  bool WriteOrder(const std::filesystem::path& folder, const std::vector<Hash128>& order);

  std::filesystem::path folder_;
  mutable std::mutex mutex_;  // one writer of an order record at a time
};

}  // namespace plumora
