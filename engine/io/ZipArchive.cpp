// ZipArchive on both builds. Open reads the end-of-central-directory record
// from the file's tail and the central directory once, and checks every entry
// against the file before anything is read; entries are then read where they
// lie (pread on the file kept open, or the borrowed bytes) and unpacked through
// ZipInflate.h, the one part that differs per build. Stored and deflated
// entries only; no zip64, no encryption, one disk (bundles use none of them).
// Open's texts are libzip's, which "not a readable archive (<why>)" has always
// quoted.
#include "engine/io/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/io/Hash.h"
#include "engine/io/ZipInflate.h"

namespace plumora {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50u;
constexpr std::uint32_t kDirectorySignature = 0x02014b50u;
constexpr std::uint32_t kLocalSignature = 0x04034b50u;
constexpr std::size_t kEndBytes = 22, kDirectoryBytes = 46, kLocalBytes = 30;
// The end record sits in the last 22 bytes plus a comment of up to 64 KiB; the
// first look takes a tail that holds a small archive's whole directory too.
constexpr std::size_t kFirstTail = 16 << 10, kLongestTail = kEndBytes + 0xFFFF;

const char* const kInconsistent = "Zip archive inconsistent";
const char* const kNotZip = "Not a zip archive";
const char* const kZip64 = "Zip64 archives are not read";

std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

struct Entry {
  std::uint32_t nameAt = 0;  // in the directory's bytes
  std::uint32_t nameLength = 0;
  std::uint32_t method = 0;
  std::uint32_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint64_t dataOffset = 0;  // from the start of the archive
};

}  // namespace

struct ZipArchive::Impl {
  int fd = -1;                              // Open: the file, kept open for reading
  std::span<const std::uint8_t> memory;     // OpenMemory: the borrowed bytes
  std::uint64_t fileSize = 0;
  std::vector<std::uint8_t> directoryOwned;  // Open: the central directory's bytes
  std::span<const std::uint8_t> directory;
  std::vector<Entry> entries;
  std::vector<std::uint32_t> byName;  // entry indices sorted by name, then index

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  std::string_view Name(const Entry& e) const {
    return {reinterpret_cast<const char*>(directory.data()) + e.nameAt, e.nameLength};
  }

  // Reads out.size() bytes at `offset`. \returns "" or, when the file gives
  // fewer (it shrank since Open) or fails, "damaged" / "damaged: <why>".
  std::string ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (fd < 0) {
      if (offset > memory.size() || out.size() > memory.size() - offset) return "damaged";
      std::memcpy(out.data(), memory.data() + offset, out.size());
      return {};
    }
    std::size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::string("damaged: Read error: ") + std::strerror(errno);
      if (n == 0) return "damaged";
      got += static_cast<std::size_t>(n);
    }
    return {};
  }

  // `count` bytes at `offset`: a view of the borrowed bytes, or read into `scratch`.
  std::string View(std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>& scratch,
                   std::span<const std::uint8_t>& out) const {
    if (fd < 0) {
      if (offset > memory.size() || count > memory.size() - offset) return "damaged";
      out = memory.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
      return {};
    }
    scratch.resize(static_cast<std::size_t>(count));
    out = scratch;
    return ReadAt(offset, scratch);
  }

  // \returns "" or why the archive cannot be read, in libzip's words.
  std::string Parse() {
    const std::uint64_t n = fileSize;
    if (n < kEndBytes) return kNotZip;
    // The end record: the last signature in the tail whose comment ends inside the file.
    std::vector<std::uint8_t> scratch;
    std::span<const std::uint8_t> tail;
    std::uint64_t tailAt = 0, end = UINT64_MAX;
    for (std::size_t want : {kFirstTail, kLongestTail}) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, want));
      tailAt = n - take;
      if (!View(tailAt, take, scratch, tail).empty()) return "Read error";
      for (std::size_t at = take - kEndBytes + 1; at-- > 0;) {
        const std::uint8_t* p = tail.data() + at;
        if (U32(p) == kEndSignature && at + kEndBytes + U16(p + 20) <= take) {
          end = tailAt + at;
          break;
        }
      }
      if (end != UINT64_MAX || take == n) break;
    }
    if (end == UINT64_MAX) return kNotZip;
    const std::uint8_t* e = tail.data() + (end - tailAt);
    const std::uint32_t count = U16(e + 10);
    const std::uint64_t dirSize = U32(e + 12), dirOffset = U32(e + 16);
    if (count == 0xFFFF || dirSize == 0xFFFFFFFFu || dirOffset == 0xFFFFFFFFu) return kZip64;
    if (U16(e + 4) != 0 || U16(e + 6) != 0 || U16(e + 8) != count) return "Multi-disk zip archives not supported";
    if (dirOffset + dirSize > end || std::uint64_t{count} * kDirectoryBytes > dirSize) return kInconsistent;

    if (fd < 0) {
      directory = memory.subspan(static_cast<std::size_t>(dirOffset), static_cast<std::size_t>(dirSize));
    } else {
      if (dirOffset >= tailAt) {
        auto from = tail.begin() + static_cast<std::ptrdiff_t>(dirOffset - tailAt);
        directoryOwned.assign(from, from + static_cast<std::ptrdiff_t>(dirSize));
      } else {
        directoryOwned.resize(static_cast<std::size_t>(dirSize));
        if (!ReadAt(dirOffset, directoryOwned).empty()) return "Read error";
      }
      directory = directoryOwned;
    }

    const std::uint8_t* d = directory.data();
    std::size_t at = 0;
    entries.resize(count);
    for (Entry& entry : entries) {
      if (at + kDirectoryBytes > dirSize || U32(d + at) != kDirectorySignature) return kInconsistent;
      const std::uint8_t* h = d + at;
      entry.flags = U16(h + 8);
      entry.method = U16(h + 10);
      entry.crc = U32(h + 16);
      entry.compressed = U32(h + 20);
      entry.size = U32(h + 24);
      const std::uint64_t local = U32(h + 42);
      if (entry.compressed == 0xFFFFFFFFu || entry.size == 0xFFFFFFFFu || local == 0xFFFFFFFFu ||
          U16(h + 34) == 0xFFFF)
        return kZip64;
      entry.nameLength = U16(h + 28);
      const std::size_t extra = U16(h + 30), comment = U16(h + 32);
      if (at + kDirectoryBytes + entry.nameLength + extra + comment > dirSize) return kInconsistent;
      entry.nameAt = static_cast<std::uint32_t>(at + kDirectoryBytes);
      at += kDirectoryBytes + entry.nameLength + extra + comment;

      // The local header: where the data begins, and that it ends before the directory.
      if (local + kLocalBytes > dirOffset) return kInconsistent;
      std::uint8_t header[kLocalBytes];
      if (!ReadAt(local, header).empty()) return "Read error";
      if (U32(header) != kLocalSignature) return kInconsistent;
      entry.dataOffset = local + kLocalBytes + U16(header + 26) + U16(header + 28);
      if (entry.dataOffset + entry.compressed > dirOffset) return kInconsistent;
    }

    byName.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int order = Name(entries[a]).compare(Name(entries[b]));
      return order < 0 || (order == 0 && a < b);
    });
    return {};
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::~ZipArchive() = default;

Result<std::unique_ptr<ZipArchive>> ZipArchive::Open(const std::filesystem::path& file) {
  using R = Result<std::unique_ptr<ZipArchive>>;
  auto impl = std::make_unique<Impl>();
  impl->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (impl->fd < 0) return R::Fail(errno == ENOENT ? std::string("No such file")
                                                   : std::string("Can't open file: ") + std::strerror(errno));
  const off_t size = ::lseek(impl->fd, 0, SEEK_END);
  if (size < 0) return R::Fail(std::string("Seek error: ") + std::strerror(errno));
  impl->fileSize = static_cast<std::uint64_t>(size);
  if (std::string why = impl->Parse(); !why.empty()) return R::Fail(why);
  return R::Ok(std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl))));
}

Result<std::unique_ptr<ZipArchive>> ZipArchive::OpenMemory(std::span<const std::uint8_t> bytes) {
  using R = Result<std::unique_ptr<ZipArchive>>;
  auto impl = std::make_unique<Impl>();
  impl->memory = bytes;
  impl->fileSize = bytes.size();
  if (std::string why = impl->Parse(); !why.empty()) return R::Fail(why);
  return R::Ok(std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl))));
}

std::int64_t ZipArchive::Count() const { return static_cast<std::int64_t>(impl_->entries.size()); }

bool ZipArchive::Stat(std::uint64_t index, ZipEntryInfo& info) const {
  if (index >= impl_->entries.size()) return false;
  const Entry& e = impl_->entries[index];
  info.size = e.size;
  info.compressedSize = e.compressed;
  info.sizeKnown = info.compressedSizeKnown = true;
  return true;
}

std::int64_t ZipArchive::Locate(const std::string& name) const {
  const Impl& z = *impl_;
  auto it = std::lower_bound(z.byName.begin(), z.byName.end(), std::string_view(name),
                             [&](std::uint32_t i, std::string_view want) { return z.Name(z.entries[i]) < want; });
  if (it == z.byName.end() || z.Name(z.entries[*it]) != name) return -1;
  return *it;
}

std::string ZipArchive::Read(std::uint64_t index, std::vector<std::uint8_t>& out) {
  if (index >= impl_->entries.size()) return "open: Invalid argument";
  const Entry& e = impl_->entries[index];
  if (e.flags & 1) return "open: Encryption method not supported";
  if (e.method != 0 && e.method != 8) return "open: Compression method not supported";
  if (out.size() != e.size) return "damaged";
  if (e.method == 0) {
    if (e.compressed != e.size) return "damaged";
    if (std::string why = impl_->ReadAt(e.dataOffset, out); !why.empty()) return why;
  } else {
    std::vector<std::uint8_t> scratch;
    std::span<const std::uint8_t> packed;
    if (std::string why = impl_->View(e.dataOffset, e.compressed, scratch, packed); !why.empty()) return why;
    if (!InflateExact(packed, out)) return "damaged";
  }
  if (Crc32(std::span<const std::uint8_t>(out)) != e.crc) return "damaged: CRC error";
  return {};
}

std::size_t ZipArchive::ReadHead(std::uint64_t index, std::uint8_t* out, std::size_t count) {
  if (index >= impl_->entries.size()) return 0;
  const Entry& e = impl_->entries[index];
  if (e.flags & 1) return 0;
  if (e.method == 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, e.compressed));
    return impl_->ReadAt(e.dataOffset, {out, n}).empty() ? n : 0;
  }
  if (e.method != 8) return 0;
  std::vector<std::uint8_t> scratch;
  std::span<const std::uint8_t> packed;
  if (!impl_->View(e.dataOffset, e.compressed, scratch, packed).empty()) return 0;
  return InflateHead(packed, e.size, {out, count});
}

}  // namespace plumora
