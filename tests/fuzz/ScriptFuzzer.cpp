// The script driver's step language (scripts handed to --script). Any text
// parses into steps or one problem line, never a crash.
#include <string_view>

#include "engine/platform/ScriptDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)plumora::ScriptDriver::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
