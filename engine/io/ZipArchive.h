#pragma once
// A read-only zip archive: its listing and whole entries, each checked against
// its CRC and its listed size. The bundle reader's one way into an archive.
// One reader for both builds (ZipArchive.cpp): Open reads the central
// directory once and checks every entry against the file (signatures, lengths
// inside the directory, data before it; zip64, several disks refused); entries
// are read later where they lie. Only raw inflate differs per build
// (ZipInflate.h: zlib on the desktop, stb on the web). Stored and deflated
// entries, no encryption.
//
// Ownership: Open keeps the file open (not its bytes in memory) until the
// archive is destroyed; a file that shrinks meanwhile makes reads fail as
// "damaged". OpenMemory's bytes are borrowed and must outlive the archive.
// \threadsafety one thread at a time (Bundle holds its lock around every call).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/io/Result.h"

namespace plumora {

struct ZipEntryInfo {
  std::uint64_t size = 0;  // unpacked
  std::uint64_t compressedSize = 0;
  bool sizeKnown = false;
  bool compressedSizeKnown = false;
};

class ZipArchive {
 public:
  // \returns the archive, or why it cannot be read, in libzip's words ("Not a
  // zip archive", "Zip archive inconsistent", ...: a text for "not a readable
  // archive (<why>)").
  static Result<std::unique_ptr<ZipArchive>> Open(const std::filesystem::path& file);
  static Result<std::unique_ptr<ZipArchive>> OpenMemory(std::span<const std::uint8_t> bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Entries in the listing; -1 when it cannot be listed.
  std::int64_t Count() const;
  // \returns false when the listing cannot be read at `index`.
  bool Stat(std::uint64_t index, ZipEntryInfo& info) const;
  // The index of the entry named exactly `name`, or -1.
  std::int64_t Locate(const std::string& name) const;

  // Reads entry `index` whole into `out`, which holds its listed size.
  // \returns "" on success; "open: <why>" when it cannot be opened, or
  // "damaged" / "damaged: <why>" when its data is shorter or longer than
  // listed or fails its CRC.
  std::string Read(std::uint64_t index, std::vector<std::uint8_t>& out);
  // Up to `count` bytes from the start of entry `index` into `out`.
  // \returns how many were read (0 when it cannot be opened).
  std::size_t ReadHead(std::uint64_t index, std::uint8_t* out, std::size_t count);

  struct Impl;

 private:
  explicit ZipArchive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plumora
