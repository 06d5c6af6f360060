// A whole bundle from untrusted bytes: the zip, its index and every record type
// the game reads from bundles. Must fail cleanly, never crash or hang.
//
// Two modes. An input that starts like a zip ("PK") is the archive itself.
// Any other input is cut at NUL bytes into record texts that are packed into a
// well-formed archive (index listing each piece as a record of every type in
// turn, plus one small picture), so mutations reach the record decoders
// instead of dying at the archive's CRC check.
#include <string_view>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "engine/core/Log.h"
#include "engine/io/Bundle.h"
#include "engine/io/Png.h"
#include "records/StageRecords.h"
#include "tools/pack/ZipWriter.h"

namespace {

template <class T>
void Try(plumora::Bundle& bundle, const std::string& name) {
  auto r = bundle.LoadRecord<T>(name);
  if (r) (void)r.value().get();
}

constexpr std::string_view kTypes[] = {"StageSetting", "CustomItem", "CustomBG", "LinkColor",
                                       "OddEye",       "BGIcon",     "GameSetting", "NoteSetting"};

std::vector<std::uint8_t> TinyPng() {
  plumora::Image image;
  image.width = 2;
  image.height = 2;
  image.pixels.assign(16, 170);
  return plumora::EncodePng(image);
}

std::vector<std::uint8_t> WellFormedArchive(std::string_view pieces) {
  static const std::vector<std::uint8_t> png = TinyPng();
  plumora::pack::ZipWriter zip;
  nlohmann::json records = nlohmann::json::array();
  for (std::size_t i = 0; i < 32 && !pieces.empty(); ++i) {
    auto nul = pieces.find('\0');
    std::string text(pieces.substr(0, nul));
    pieces = nul == std::string_view::npos ? std::string_view() : pieces.substr(nul + 1);
    std::string name = "r" + std::to_string(i);
    std::string entry = "records/" + name + ".json";
    records.push_back({{"name", name}, {"type", std::string(kTypes[i % std::size(kTypes)])}, {"entry", entry}});
    zip.Add(entry, text, plumora::pack::ZipWriter::Method::Deflate);
  }
  records.push_back({{"name", "Cover"}, {"type", "Sprite"}, {"entry", "p.png"}});
  nlohmann::json index = {{"records", records},
                          {"pictures", {{{"entry", "p.png"}, {"pixelsPerUnit", 100}, {"pivot", {0.5, 0.5}}}}}};
  zip.Add("p.png", png, plumora::pack::ZipWriter::Method::Store);
  zip.Add("index.json", index.dump(), plumora::pack::ZipWriter::Method::Deflate);
  return zip.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plumora::Log::SetStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plumora::BundleLimits limits;
  limits.maxEntryBytes = 8u << 20;
  limits.maxTotalBytes = 64u << 20;
  limits.maxDecodedBytes = 64u << 20;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> bytes = input.starts_with("PK") ? std::vector<std::uint8_t>(data, data + size)
                                                            : WellFormedArchive(input);
  auto opened = plumora::Bundle::OpenMemory(std::move(bytes), "fuzz", limits);
  if (!opened) return 0;
  auto& bundle = *opened.value();
  for (const auto& info : bundle.Records()) {
    // Every record is tried as every type, so the type check and each decoder are reached.
    Try<plumora::StageSetting>(bundle, info.name);
    Try<plumora::CustomItem>(bundle, info.name);
    Try<plumora::CustomBG>(bundle, info.name);
    Try<plumora::GameSetting>(bundle, info.name);
    Try<plumora::NoteSetting>(bundle, info.name);
    (void)bundle.LoadSprite(info.name);
  }
  bundle.Unload(true);
  return 0;
}
