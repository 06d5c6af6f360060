// The web side of ZipArchive: the archive is read whole into memory (bundles
// are bounded before they are opened), its central directory parsed and
// bounds-checked once, and entries unpacked with stb's raw inflate. Stored
// and deflated entries only; no zip64, no encryption (bundles use neither).
#include <stb/stb_image.h>

#include <fstream>
#include <map>

#include "engine/io/Hash.h"
#include "engine/io/ZipArchive.h"

namespace plumora {
namespace {

std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

struct Entry {
  std::string name;
  std::uint32_t method = 0;
  std::uint32_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint64_t dataOffset = 0;  // from the start of the archive
};

}  // namespace

struct ZipArchive::Impl {
  std::vector<std::uint8_t> owned;  // Open: the file's bytes
  std::span<const std::uint8_t> bytes;
  std::vector<Entry> entries;
  std::map<std::string, std::int64_t, std::less<>> byName;

  // \returns "" or why the archive cannot be read.
  std::string Parse() {
    const std::size_t n = bytes.size();
    if (n < 22) return "Not a zip archive";
    const std::uint8_t* d = bytes.data();
    std::size_t end = std::string::npos;
    std::size_t lowest = n >= 22 + 65535 ? n - 22 - 65535 : 0;
    for (std::size_t at = n - 22 + 1; at-- > lowest;)
      if (U32(d + at) == 0x06054b50u) {
        end = at;
        break;
      }
    if (end == std::string::npos) return "Not a zip archive";
    std::uint32_t count = U16(d + end + 10);
    std::uint64_t dirSize = U32(d + end + 12), dirOffset = U32(d + end + 16);
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFFu) return "Zip64 archives are not read";
    if (dirOffset + dirSize > end) return "Zip archive inconsistent";
    std::size_t at = static_cast<std::size_t>(dirOffset);
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (at + 46 > end || U32(d + at) != 0x02014b50u) return "Zip archive inconsistent";
      Entry e;
      e.flags = U16(d + at + 8);
      e.method = U16(d + at + 10);
      e.crc = U32(d + at + 16);
      e.compressed = U32(d + at + 20);
      e.size = U32(d + at + 24);
      std::size_t nameLength = U16(d + at + 28), extra = U16(d + at + 30), comment = U16(d + at + 32);
      std::uint64_t local = U32(d + at + 42);
      if (at + 46 + nameLength + extra + comment > end) return "Zip archive inconsistent";
      e.name.assign(reinterpret_cast<const char*>(d + at + 46), nameLength);
      at += 46 + nameLength + extra + comment;
      if (local + 30 > n || U32(d + local) != 0x04034b50u) return "Zip archive inconsistent";
      e.dataOffset = local + 30 + U16(d + local + 26) + U16(d + local + 28);
      if (e.dataOffset + e.compressed > dirOffset) return "Zip archive inconsistent";
      byName.emplace(e.name, static_cast<std::int64_t>(entries.size()));
      entries.push_back(std::move(e));
    }
    return {};
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipArchive::~ZipArchive() = default;

Result<std::unique_ptr<ZipArchive>> ZipArchive::Open(const std::filesystem::path& file) {
  using R = Result<std::unique_ptr<ZipArchive>>;
  std::ifstream in(file, std::ios::binary);
  if (!in) return R::Fail("No such file");
  auto impl = std::make_unique<Impl>();
  impl->owned.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return R::Fail("Read error");
  impl->bytes = impl->owned;
  if (std::string why = impl->Parse(); !why.empty()) return R::Fail(why);
  return R::Ok(std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl))));
}

Result<std::unique_ptr<ZipArchive>> ZipArchive::OpenMemory(std::span<const std::uint8_t> bytes) {
  using R = Result<std::unique_ptr<ZipArchive>>;
  auto impl = std::make_unique<Impl>();
  impl->bytes = bytes;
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
  auto it = impl_->byName.find(name);
  return it == impl_->byName.end() ? -1 : it->second;
}

std::string ZipArchive::Read(std::uint64_t index, std::vector<std::uint8_t>& out) {
  if (index >= impl_->entries.size()) return "open: Invalid argument";
  const Entry& e = impl_->entries[index];
  if (e.flags & 1) return "open: Encrypted entries are not read";
  const auto* in = impl_->bytes.data() + e.dataOffset;
  if (e.method == 0) {
    if (e.compressed != out.size()) return "damaged";
    std::copy(in, in + e.compressed, out.begin());
  } else if (e.method == 8) {
    if (e.compressed > INT32_MAX || out.size() > INT32_MAX) return "open: Entry too large";
    // stb 2.27 (Debian 12's) refuses a stream whose last codes lie in its
    // final two bytes; zero bytes after the end-of-block code are never read
    // as data, so the stream is handed over with some.
    std::vector<std::uint8_t> padded(in, in + e.compressed);
    padded.resize(padded.size() + 8, 0);
    // One byte of room past the listed size tells a longer entry from an exact one.
    std::vector<std::uint8_t> room(out.size() + 1);
    int got = stbi_zlib_decode_noheader_buffer(reinterpret_cast<char*>(room.data()), static_cast<int>(room.size()),
                                               reinterpret_cast<const char*>(padded.data()),
                                               static_cast<int>(padded.size()));
    if (got < 0 || static_cast<std::size_t>(got) != out.size()) return "damaged";
    std::copy(room.begin(), room.begin() + got, out.begin());
  } else {
    return "open: Compression method not supported";
  }
  if (Crc32(std::span<const std::uint8_t>(out)) != e.crc) return "damaged: CRC error";
  return {};
}

std::size_t ZipArchive::ReadHead(std::uint64_t index, std::uint8_t* out, std::size_t count) {
  if (index >= impl_->entries.size()) return 0;
  const Entry& e = impl_->entries[index];
  if (e.flags & 1) return 0;
  const auto* in = impl_->bytes.data() + e.dataOffset;
  if (e.method == 0) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, e.compressed));
    std::copy(in, in + n, out);
    return n;
  }
  if (e.method != 8 || e.compressed > INT32_MAX) return 0;
  // stb inflates into a fixed buffer or fails, so the whole entry is unpacked
  // and its head kept (picture headers are read once per bundle).
  std::vector<std::uint8_t> all(static_cast<std::size_t>(e.size));
  if (Read(index, all) != "") return 0;
  std::size_t n = std::min(count, all.size());
  std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), out);
  return n;
}

}  // namespace plumora
