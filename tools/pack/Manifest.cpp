/*
 * Formats the manifest and version texts purely in memory; the caller turns them into bytes and
 * writes them.
 */
#include "tools/pack/Manifest.h"

namespace plumora::pack {

std::string ManifestText(const ManifestInfo& info) {
  std::string text;
  text += "PlumoraBundle: 1\n";
  text += "CRC: " + std::to_string(info.crc) + "\n";
  text += "Name: " + info.name + "\n";
  text += "Size: " + std::to_string(info.size) + "\n";
  text += "Contents: " + std::to_string(info.records) + " records, " + std::to_string(info.pictures) + " pictures\n";
  text += "Hash: " + info.hash.ToHex() + "\n";
  return text;
}

std::string VersionFileText(std::int64_t version) { return "version:" + std::to_string(version) + "\n"; }

}  // namespace plumora::pack
