// A record's JSON alone (the bounded parser and every record decoder), without
// the zip around it, so the fuzzer reaches the decoders without first having
// to discover the archive format.
#include <string_view>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "engine/io/BoundedJson.h"
#include "records/StageRecords.h"

namespace {

template <class T>
void Read(const nlohmann::json& doc, const plumora::RecordReader::PictureLookup& lookup) {
  T record;
  plumora::RecordReader(doc, lookup).ReadRoot(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = plumora::ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc) return 0;
  auto lookup = [](const std::string& entry, std::string& error) {
    if (entry.size() % 2) error = "picture " + entry + " is not in the bundle";
    return plumora::SpriteRef();
  };
  Read<plumora::StageSetting>(doc.value(), lookup);
  Read<plumora::CustomItem>(doc.value(), lookup);
  Read<plumora::CustomBG>(doc.value(), lookup);
  Read<plumora::LinkColor>(doc.value(), lookup);
  Read<plumora::OddEye>(doc.value(), lookup);
  Read<plumora::BGIcon>(doc.value(), lookup);
  Read<plumora::GameSetting>(doc.value(), lookup);
  Read<plumora::NoteSetting>(doc.value(), lookup);
  return 0;
}
