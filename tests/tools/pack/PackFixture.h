/*
 * Gives the pack tests their fixture paths, whole-file readers, a JSON editor and ready-made
 * options. The fixture paths point into the source tree itself, so a test copies the tree to a
 * temporary folder before it edits anything.
 */
#pragma once
// The fixture content tree, packed or copied into a temporary folder.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/testkit/TempDir.h"
#include "tools/pack/Packer.h"

namespace plumora::pack::testing {

inline std::filesystem::path FixtureContent() { return testkit::SourceDir() / "tests/fixtures/content"; }
inline std::filesystem::path FixtureResources() { return testkit::SourceDir() / "tests/fixtures/resources"; }

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void EditJson(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& edit) {
  // Parsing throws on a syntax error before the file is opened for writing, so a file that does
  // not parse keeps its contents.
  auto doc = nlohmann::json::parse(ReadText(file));
  edit(doc);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << doc.dump(2);
}

inline PackOptions OptionsFor(const std::filesystem::path& content, const std::filesystem::path& out,
                              const std::filesystem::path& resources = FixtureResources()) {
  // Fields not set here, such as checkOnly, rasterCache and rsvgConvert, keep the defaults of
  // PackOptions; tests change them afterwards.
  PackOptions o;
  o.content = content;
  o.output = out;
  o.resources = resources;
  return o;
}

}  // namespace plumora::pack::testing
