#pragma once
// The two small texts the content server keeps beside its bundles: the
// manifest (line 2 "CRC: <decimal>", line 6 "Hash: <32 hex digits>", other
// lines free) and a stage's version file ("version:<n>"). Both come from the
// network, so every reader here accepts any bytes.
//
// \threadsafety pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/Hash.h"

namespace plumora {

struct ManifestLines {
  // Line 2 held "CRC:": the text after its first five characters, and its value
  // (0 when that text is not an unsigned 32-bit decimal).
  std::optional<std::string> crcText;
  std::uint32_t crc = 0;
  // Line 6 held "Hash:": the second ":"-separated piece, trimmed, and its value
  // (empty when it is not 32 hex digits).
  std::optional<std::string> hashText;
  std::optional<Hash128> hash;
  // A line "Size: <decimal>" (the packer's fourth line): the bundle's size in bytes.
  std::optional<std::uint64_t> size;
  // The text has the manifest's form: its second line holds "CRC:". A captive
  // portal's page, a compressed body or a body cut after its first line does not.
  bool isManifest = false;
};

// A short, printable account of a reply that is not a manifest, for log lines:
// its size and its first bytes, anything unprintable written as \xNN.
std::string DescribeReply(std::string_view text);

// Missing lines count as lines without their marker.
ManifestLines ReadManifest(std::string_view text);

// The stage's content version: the integer left when every "version:" is
// removed from the text, white space around it allowed. Nothing when the text
// has no "version:" or the rest is not a 32-bit integer.
std::optional<std::int32_t> ReadVersionFile(std::string_view text);

}  // namespace plumora
