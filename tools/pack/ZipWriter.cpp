/*
 * Collects named entries in memory and lays them out as one zip archive. Add puts data into a map
 * sorted by name; Finish walks that map once, appending each entry's header and body to the output
 * while building the matching directory record in a second buffer, then joins the two and adds the
 * end record. Finish leaves the entries as they are, so it can be called again. Limits that are
 * exceeded and zlib failures are thrown as runtime_error.
 */
#include "tools/pack/ZipWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace plumora::pack {
namespace {

constexpr std::uint16_t kDosTime = 0;                       // 00:00:00
// The year since 1980 sits above bit 9, the month above bit 5 and the day in the low bits. Month
// and day count from 1, so the earliest date is 33, not 0.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint16_t kUtf8Names = 0x0800;

// Zip numbers are little-endian: 0x0800 is written as 00 08. Bits above the low 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& in) {
  z_stream z{};
  // Negative window bits ask zlib for a raw deflate stream without its own header and checksum,
  // which is the form zip entries hold.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // Room for the worst case lets a single deflate call with Z_FINISH complete the stream.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked after deflateEnd, so zlib's state is freed before the throw.
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

void ZipWriter::Add(std::string name, std::vector<std::uint8_t> data, Method method) {
  entries_[std::move(name)] = Entry{std::move(data), method};
}

void ZipWriter::Add(std::string name, const std::string& text, Method method) {
  Add(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()), method);
}

std::vector<std::uint8_t> ZipWriter::Finish() const {
  // Bundles are far below the 4 GiB / 65535-entry limits of plain zip; refuse
  // rather than write a broken archive.
  if (entries_.size() > 0xffff) throw std::runtime_error("too many zip entries");
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> central;
  for (const auto& [name, entry] : entries_) {
    if (entry.data.size() > 0xffffffffu) throw std::runtime_error("zip entry too large");
    // The checksum covers the uncompressed bytes, whichever method is used.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())));
    bool deflate = entry.method == Method::Deflate;
    std::vector<std::uint8_t> packed = deflate ? Deflate(entry.data) : std::vector<std::uint8_t>();
    // A stored entry is written straight from its own data, without a copy.
    const std::vector<std::uint8_t>& body = deflate ? packed : entry.data;
    std::uint16_t method = deflate ? 8 : 0;
    if (out.size() > 0xffffffffu) throw std::runtime_error("zip too large");
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());

    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, kUtf8Names);
    Put16(out, method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    // The packed size comes first, then the original one; for a stored entry they are equal.
    Put32(out, static_cast<std::uint32_t>(body.size()));
    Put32(out, static_cast<std::uint32_t>(entry.data.size()));
    Put16(out, static_cast<std::uint32_t>(name.size()));
    Put16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), body.begin(), body.end());

    // The directory record repeats the local header's fields and must agree with them.
    Put32(central, 0x02014b50);
    Put16(central, (3 << 8) | 20);  // made by: Unix, 2.0
    Put16(central, 20);
    Put16(central, kUtf8Names);
    Put16(central, method);
    Put16(central, kDosTime);
    Put16(central, kDosDate);
    Put32(central, crc);
    Put32(central, static_cast<std::uint32_t>(body.size()));
    Put32(central, static_cast<std::uint32_t>(entry.data.size()));
    Put16(central, static_cast<std::uint32_t>(name.size()));
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    // The Unix mode belongs in the upper 16 bits of the external attributes.
    Put32(central, 0100644u << 16);  // regular file, rw-r--r--
    // Where this entry's local header starts, taken before that header was appended.
    Put32(central, offset);
    central.insert(central.end(), name.begin(), name.end());
  }
  std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // The count appears twice, for this disk and for the whole archive, which are the same in a
  // single file.
  Put16(out, static_cast<std::uint32_t>(entries_.size()));
  Put16(out, static_cast<std::uint32_t>(entries_.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

}  // namespace plumora::pack
