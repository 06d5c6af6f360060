// A whole bundle from untrusted bytes: the zip, its index and every record type
// the game reads from bundles. Must fail cleanly, never crash or hang.
#include "catalogue/GameSetting.h"
#include "catalogue/NoteSetting.h"
#include "engine/core/Log.h"
#include "engine/io/Bundle.h"
#include "stage/StageRecords.h"

namespace {

template <class T>
void Try(plumora::Bundle& bundle, const std::string& name) {
  auto r = bundle.LoadRecord<T>(name);
  if (r) (void)r.value().get();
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
  auto opened = plumora::Bundle::OpenMemory(std::vector<std::uint8_t>(data, data + size), "fuzz", limits);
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
