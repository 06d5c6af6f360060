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

// What passes the limits is the document the JSON library itself reads, value
// for value: every kind of value, at the root and inside containers, nested
// containers after their siblings, and a repeated key (the last one wins).
TEST(BoundedJson, BuildsTheSameDocumentAsTheLibrary) {
  const char* texts[] = {
      "null",
      "true",
      "-7",
      "18446744073709551615",
      "2.5e-3",
      R"("line\nbreak \u00e9 \"quoted\"")",
      "[]",
      "{}",
      R"([1, [2, [3, []]], {"a": [4, {"b": null}]}, 5])",
      R"({"records": [{"name": "Stage", "entry": "r/Stage.json"}], "pivot": [0.5, 0.5], "n": 128.0})",
      R"({"k": 1, "k": [2, 3], "z": {"k": false}})",
      R"({"outer": {"inner": {"deep": [[[["x"]]]]}}, "after": "y"})",
  };
  for (const char* text : texts) {
    auto mine = ParseBoundedJson(text);
    ASSERT_TRUE(mine) << text << ": " << mine.error();
    EXPECT_EQ(mine.value(), nlohmann::json::parse(text)) << text;
    EXPECT_EQ(mine.value().dump(), nlohmann::json::parse(text).dump()) << text;
  }
}

}  // namespace
}  // namespace plumora
