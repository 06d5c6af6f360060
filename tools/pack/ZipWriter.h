#pragma once
// Writes zip archives byte for byte reproducibly: entries sorted by name, every
// time stamp 1980-01-01 00:00, no extra fields, fixed deflate settings. The
// same entries therefore always give the same archive, so an unchanged bundle
// keeps its hash from one packing to the next.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plumora::pack {

class ZipWriter {
 public:
  enum class Method { Store, Deflate };

  // A later Add with the same name replaces the earlier one.
  void Add(std::string name, std::vector<std::uint8_t> data, Method method);
  void Add(std::string name, const std::string& text, Method method);

  // \returns the archive's bytes.
  std::vector<std::uint8_t> Finish() const;

 private:
  struct Entry {
    std::vector<std::uint8_t> data;
    Method method;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace plumora::pack
