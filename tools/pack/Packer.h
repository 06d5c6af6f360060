#pragma once
// plumora-pack: turns an authored content tree into a server folder (bundles,
// manifests, version files). See tools/pack/README.md for the tree's layout.
//
// Packing is all or nothing: the whole tree is read and checked first, and
// nothing is written while any problem remains. Output is reproducible: the
// same sources give byte-identical bundles, and a bundle whose bytes did not
// change is not rewritten (it keeps its hash and its file).

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/Hash.h"
#include "tools/pack/SvgRasterizer.h"

namespace plumora::pack {

struct PackOptions {
  std::filesystem::path content;    // the authored tree
  std::filesystem::path output;     // the server folder (created when missing)
  std::filesystem::path resources;  // the built-in resources (linked colours, odd-eye record)
  std::string rsvgConvert = "rsvg-convert";
  bool checkOnly = false;           // read and check, write nothing
  // Rasterised SVG pictures kept between runs (RasterCache); empty: none.
  std::filesystem::path rasterCache;
};

struct PackedBundle {
  std::string name;  // "forest_hair"
  std::string path;  // below the output folder: "forest/forest_hair"
  Hash128 hash;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  bool written = false;  // false: the same bytes were already there
};

struct PackReport {
  // One line per problem: "<file>: <field>: <what is wrong>" (the field part is
  // left out where no field is concerned). Files are relative to the tree.
  std::vector<std::string> problems;
  std::vector<std::string> warnings;  // things that do not stop packing
  std::vector<PackedBundle> bundles;
  std::size_t written = 0;
  std::size_t unchanged = 0;
  std::size_t rasterised = 0;    // SVG pictures the rasteriser drew in this run
  std::size_t fromRasterCache = 0;  // SVG pictures taken from the raster cache
  // The SVG files the rasteriser drew in this run, with the sizes asked of it.
  std::vector<std::pair<std::filesystem::path, SvgSize>> rasterisedFiles;
  std::uint64_t bytesWritten = 0;  // bundle bytes written in this run
  std::uint64_t bytesTotal = 0;    // bundle bytes of the whole output

  bool ok() const { return problems.empty(); }
};

// Progress lines: one as each stage of the run begins, and details (a line
// per picture and per bundle) in between. Either may be left empty; a single
// function given for both gets every line.
struct PackProgress {
  std::function<void(const std::string& line)> stage;
  std::function<void(const std::string& line)> detail;

  PackProgress() = default;
  template <class F>
    requires std::invocable<F&, const std::string&>
  PackProgress(F every) : stage(every), detail(every) {}
  PackProgress(std::function<void(const std::string&)> s, std::function<void(const std::string&)> d)
      : stage(std::move(s)), detail(std::move(d)) {}
};

PackReport Pack(const PackOptions& options, const PackProgress& progress = {});

}  // namespace plumora::pack
