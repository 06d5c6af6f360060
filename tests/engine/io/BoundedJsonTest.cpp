#include "engine/io/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace plumora {
namespace {

TEST(BoundedJson, EnforcesDepthSizeAndCountBeforeBuilding) {
  JsonLimits limits;
  limits.maxDepth = 3;
  limits.maxBytes = 64;
  limits.maxValues = 6;
  EXPECT_TRUE(ParseBoundedJson(R"({"a": [[1]]})", limits));
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"a": [[[1]]]})", "nested deeper than 3"},
      {std::string(70, ' ') + "1", "over the limit"},
      {"[1,2,3,4,5,6]", "more than 6 values"},
      {"{\"a\": }", "syntax error"},
      {"", "syntax error"},
  };
  for (const auto& c : cases) {
    auto r = ParseBoundedJson(c.text, limits);
    EXPECT_FALSE(r) << c.text;
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << c.text << ": " << r.error();
  }
  // Default limits: a document nested 100000 deep is refused, not recursed into.
  auto deep = ParseBoundedJson(std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_FALSE(deep);
}

}  // namespace
}  // namespace plumora
