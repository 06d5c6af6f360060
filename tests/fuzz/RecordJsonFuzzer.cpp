// A record's JSON alone (the bounded parser and the stage decoders), without
// the zip around it, so the fuzzer reaches the decoders without first having
// to discover the archive format.
#include <string_view>

#include "engine/io/BoundedJson.h"
#include "stage/StageRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = plumora::ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc) return 0;
  auto lookup = [](const std::string& entry, std::string& error) {
    if (entry.size() % 2) error = "picture " + entry + " is not in the bundle";
    return plumora::SpriteRef();
  };
  {
    plumora::StageSetting s;
    plumora::RecordReader(doc.value(), lookup).ReadRoot(s);
  }
  {
    plumora::CustomItem c;
    plumora::RecordReader(doc.value(), lookup).ReadRoot(c);
  }
  return 0;
}
