#pragma once
// The small text the packer writes beside every bundle. The game reads line 2
// ("CRC: <decimal>") and line 6 ("Hash: <32 hex digits>") by position; the
// other lines are for people.

#include <cstdint>
#include <string>

#include "engine/io/Hash.h"

namespace plumora::pack {

struct ManifestInfo {
  std::string name;
  std::uint32_t crc = 0;
  Hash128 hash;
  std::uint64_t size = 0;
  std::size_t records = 0;
  std::size_t pictures = 0;
};

std::string ManifestText(const ManifestInfo& info);

// "version:<n>\n"
std::string VersionFileText(std::int64_t version);

}  // namespace plumora::pack
