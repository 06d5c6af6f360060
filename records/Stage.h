#pragma once
// One catalogue entry (a value record inside GameSetting).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/RecordReader.h"

namespace plumora {

struct Stage {
  std::string name;               // lower case; bundle names and keys use it
  std::int32_t version = 0;       // the cover bundle's version
  std::vector<std::string> tags;

  void Read(RecordReader& r);
};

}  // namespace plumora
