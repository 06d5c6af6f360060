#pragma once
// JSON from outside (bundle entries, resource files) is parsed in two steps: a
// streaming pass that checks nesting depth and size without building anything,
// then the real parse. A document nested thousands deep therefore never reaches
// the recursive parts of the JSON library.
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
