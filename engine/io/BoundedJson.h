#pragma once
// JSON from outside (bundle entries, resource files) is read in one streaming
// pass that builds the document while it bounds its size, nesting depth and
// number of values: building stops at the first limit passed, so a document
// nested thousands deep is never built, nor reaches the recursive parts of the
// JSON library (copies, comparisons).
//
// \threadsafety pure; any thread.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"

namespace plumora {

struct JsonLimits {
  std::size_t maxDepth = 64;           // nested objects/arrays
  std::size_t maxBytes = 8u << 20;     // text length
  std::size_t maxValues = 1u << 20;    // scalars + containers
};

Result<nlohmann::json> ParseBoundedJson(std::string_view text, const JsonLimits& limits = {});

}  // namespace plumora
