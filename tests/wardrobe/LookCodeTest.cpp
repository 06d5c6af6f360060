// The share code on its own: a look through a code and back, the letters a
// player may type for others, items found by name in another content
// version, and every kind of text that is refused.

#include "wardrobe/look/LookCode.h"

#include <gtest/gtest.h>

#include <string>

namespace plumora::look_code {
namespace {

Layout Fixture() {
  Layout l;
  l.parts = {{"Eyes", {"round", "sleepy", "cat", "star"}},
             {"Hat", {"cap", "beret", "crown", "bow"}},
             {"Top", {"tee", "tank", "plain"}},
             {"bgasset", {"room", "dots", "night", "room"}}};
  l.links = {{"Girl", "skin"}, {"Girl", "Hair"}, {"Kitty", "fur"}};
  l.palettes = {{"Gem", 7}, {"Rose", 8}, {"Skin", 10}};
  return l;
}

StageLook FixtureLook() {
  StageLook look;
  look.parts["Eyes"] = {"sleepy", "Rose+2,Gem+6", 1};
  look.parts["Hat"] = {"", "", std::nullopt};
  look.parts["Top"] = {"tee", "Rose+7,Rose+2,Skin+9", std::nullopt};
  look.parts["bgasset"] = {"night", "", std::nullopt};
  look.links[{"Girl", "skin"}] = "Skin+3";
  look.links[{"Girl", "Hair"}] = "Rose+2";
  look.links[{"Kitty", "fur"}] = "Gem+0";
  return look;
}

const std::vector<std::string> kStages = {"sweetie", "school", "garden"};

StageLook Apply(const Restored& r) {
  StageLook out;
  for (const auto& [title, part] : r.parts) out.parts[title] = part;
  for (const auto& [id, color] : r.links) out.links[id] = color;
  return out;
}

TEST(LookCodeTest, ALookComesBackExactlyFromItsCodeTypedInAnyOfTheReadableWays) {
  const std::string code = Encode("school", 7, Fixture(), FixtureLook());
  ASSERT_FALSE(code.empty());
  EXPECT_LE(code.size(), 40u) << code;
  EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos) << code;
  // Lower case, O for 0, I or L for 1, dashes and spaces: the same code.
  std::string typed;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '0') c = 'o';
    else if (c == '1') c = (i % 2 ? 'I' : 'l');
    else c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    typed += c;
    if (i % 4 == 3) typed += (i % 8 == 7 ? " " : "-");
  }
  for (const std::string& text : {code, typed}) {
    SCOPED_TRACE(text);
    Checked checked = Check(text, kStages);
    ASSERT_EQ(checked.problem, Problem::kNone);
    EXPECT_EQ(checked.stage, "school");
    EXPECT_EQ(checked.contentVersion, 7);
    auto restored = Read(checked, Fixture());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(Apply(*restored), FixtureLook());
  }
}

// A newer content version dropped the worn hat's neighbours, added items
// and a category: what still exists by name comes back, the rest stays.
TEST(LookCodeTest, ItemsAreFoundByNameInAnotherContentVersion) {
  StageLook look = FixtureLook();
  look.parts["Hat"] = {"crown", "Rose+1", std::nullopt};
  const std::string code = Encode("garden", 3, Fixture(), look);
  Layout newer = Fixture();
  newer.parts[1].items = {"tiara", "crown", "visor"};           // "crown" moved
  newer.parts[2].items = {"hoodie", "tank"};                     // "tee" is gone
  auto restored = Read(Check(code, kStages), newer);
  ASSERT_TRUE(restored.has_value());
  StageLook got = Apply(*restored);
  EXPECT_EQ(got.parts.at("Hat"), (PartLook{"crown", "Rose+1", std::nullopt}));
  EXPECT_EQ(got.parts.count("Top"), 0u) << "a worn item that no longer exists leaves its category alone";
  EXPECT_EQ(got.parts.at("Eyes"), look.parts.at("Eyes"));
}

TEST(LookCodeTest, EveryKindOfBadTextIsRefusedWithItsOwnMessage) {
  const std::string code = Encode("school", 7, Fixture(), FixtureLook());
  std::string flipped = code;
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
  std::string swapped = code;
  std::swap(swapped[3], swapped[4]);
  if (swapped == code) std::swap(swapped[3], swapped[6]);
  struct Case {
    std::string text;
    Problem problem;
    std::string message;
  } cases[] = {
      {"", Problem::kNotACode, "That is not a look code."},
      {"hello world!", Problem::kNotACode, "That is not a look code."},
      {"https://example.com/?look=" + code, Problem::kNotACode, "That is not a look code."},
      {"ABCD", Problem::kNotACode, "That is not a look code."},
      {"not a code but words", Problem::kNotACode, "That is not a look code."},  // letters of a code, all of them
      {"4" + code.substr(1), Problem::kNotACode, "That is not a look code."},   // another format
      {code + "U", Problem::kNotACode, "That is not a look code."},  // U is no letter of a code
      {std::string(201, 'A'), Problem::kTooLong, "That code is too long to be a look code."},
      {flipped, Problem::kDamaged, "That look code is damaged. Check its letters and try again."},
      {swapped, Problem::kDamaged, "That look code is damaged. Check its letters and try again."},
      {code.substr(0, code.size() - 1), Problem::kDamaged, "That look code is damaged. Check its letters and try again."},
      {code + "A", Problem::kDamaged, "That look code is damaged. Check its letters and try again."},
      {Encode("moonbase", 1, Fixture(), FixtureLook()), Problem::kUnknownStage,
       "That look code is for a stage this game does not have."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Checked checked = Check(c.text, kStages);
    EXPECT_EQ(checked.problem, c.problem);
    EXPECT_EQ(Message(checked.problem), c.message);
    EXPECT_FALSE(Read(checked, Fixture()).has_value());
  }
}

}  // namespace
}  // namespace plumora::look_code
