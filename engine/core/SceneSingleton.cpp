/*
 * Turns a type_info into a short readable name for the error about a missing instance.
 */
#include "engine/core/SceneSingleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"

namespace plumora::detail {

std::string SingletonName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free. If it fails, the raw type
  // name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

void ReportMissing(const std::type_info& type) { Log::Error(SingletonName(type) + " is missing"); }

}  // namespace plumora::detail
