/*
 * Checks how palette JSON becomes a PaletteSet: ids of the form name+index resolve to colours,
 * palettes keep their file order, and refused input comes back as an error text. Three of the four
 * tests start from FivePalette, where red is the entry's index times ten, so the expected colour
 * follows from the index. The last test goes through the disk, with Load reading from a temporary
 * directory.
 */
#include "wardrobe/PaletteSet.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

// A "Skin" palette of 5 colours whose base tones are distinguishable by red.
std::string FivePalette(const std::string& extra = "") {
  std::string colors;
  for (int i = 0; i < 5; ++i) {
    // Eight bytes hold '#', six hex digits and the terminating null. Entry 4 has red 40, so it is
    // written as "#280000".
    char base[8];
    std::snprintf(base, sizeof base, "#%02x0000", i * 10);
    colors += std::string(i ? "," : "") + R"({"base":")" + base +
              R"(","shade":"#000010","dark":"#000020","light":"#0000ff"})";
  }
  // The extra text lands inside the palettes list, right after the Skin object, so it must bring
  // its own leading comma.
  return R"({"palettes":[{"name":"Skin","button":false,"colors":[)" + colors + "]}" + extra + "]}";
}

TEST(PaletteSetTest, IdentifiersAreReadAsTheColourFormatSays) {
  auto set = PaletteSet::Parse(FivePalette());
  ASSERT_TRUE(set) << set.error();
  struct Case {
    const char* id;
    int entry;  // -1: invalid
  } cases[] = {
      {"Skin+0", 0}, {"Skin+4", 4}, {"Skin+2+9", 2}, {"Skin+ 3 ", 3}, {"Skin+003", 3},
      {"Skin+5", -1}, {"Skin+-1", -1}, {"Skin+", -1}, {"Skin+x", -1}, {"Skin3", -1},
      {"skin+1", -1}, {"White+0", -1}, {"", -1}, {"+1", -1}, {"Skin+1x", -1}, {"Skin+99999999999999999999", -1},
  };
  // A second '+' ends the index, so "Skin+2+9" means entry 2, and spaces or leading zeros around a
  // number are accepted. Letters after it are not, and twenty nines exceed a 64-bit integer, so
  // that id must fail rather than wrap to some entry.
  for (const auto& c : cases) {
    auto color = set.value().Resolve(c.id);
    if (c.entry < 0) {
      EXPECT_FALSE(color) << c.id;
      EXPECT_FALSE(set.value().IsValid(c.id)) << c.id;
    } else {
      ASSERT_TRUE(color) << c.id;
      EXPECT_EQ(color->base, Color::FromBytes(c.entry * 10, 0, 0)) << c.id;
    }
  }
}

TEST(PaletteSetTest, KeepsFileOrderButtonsAndTones) {
  auto set = PaletteSet::Parse(FivePalette(
      R"(,{"name":"White","colors":[{"base":"#ffffff","shade":"#ccccdd","dark":"#777788","light":"#fffffa80"}]})"));
  ASSERT_TRUE(set) << set.error();
  const auto& p = set.value();
  ASSERT_EQ(p.palettes().size(), 2u);
  EXPECT_EQ(p.palettes()[0].name, "Skin");
  EXPECT_FALSE(p.palettes()[0].button);
  EXPECT_TRUE(p.Find("White")->button);  // the default
  // Skin is left out because its "button" is false.
  EXPECT_EQ(p.ButtonNames(), std::vector<std::string>{"White"});
  const auto& w = p.Find("White")->colors[0];
  EXPECT_EQ(w.shade, Color::FromBytes(0xcc, 0xcc, 0xdd));
  EXPECT_EQ(w.dark, Color::FromBytes(0x77, 0x77, 0x88));
  // Eight hex digits carry alpha in the last pair, here 0x80.
  EXPECT_EQ(w.light, Color::FromBytes(0xff, 0xff, 0xfa, 0x80));
  EXPECT_EQ(p.Find("Nope"), nullptr);
}

TEST(PaletteSetTest, RefusesBrokenFilesWithAReason) {
  // Three of the four tones; each case adds its own base, which can then be malformed or left out.
  const std::string tone = R"("shade":"#000000","dark":"#000000","light":"#000000")";
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"not json", ""},
      {R"({"palettes":{}})", "must be a list"},
      {R"({"palettes":[{"colors":[]}]})", "needs a name"},
      {R"({"palettes":[{"name":"A","colors":[]}]})", "at least one colour"},
      {R"({"palettes":[{"name":"A+B","colors":[{"base":"#000000",)" + tone + "}]}]}", "cannot contain '+'"},
      {R"({"palettes":[{"name":"A","colors":[{"base":"#00000",)" + tone + "}]}]}", "is not #rrggbb"},
      {R"({"palettes":[{"name":"A","colors":[{"base":"#gg0000",)" + tone + "}]}]}", "is not #rrggbb"},
      {R"({"palettes":[{"name":"A","colors":[{)" + tone + "}]}]}", "needs the tone \"base\""},
      {R"({"palettes":[{"name":"A","button":1,"colors":[{"base":"#000000",)" + tone + "}]}]}", "true or false"},
      {R"({"palettes":[{"name":"A","colors":[{"base":"#000000",)" + tone + R"(}]},{"name":"A","colors":[{"base":"#000000",)" +
           tone + "}]}]}",
       "listed twice"},
  };
  for (const auto& c : cases) {
    auto set = PaletteSet::Parse(c.text);
    ASSERT_FALSE(set) << c.text;
    // The reason is searched for as a part of the error, so the wording around it may change
    // freely.
    EXPECT_NE(set.error().find(c.reason), std::string::npos) << c.text << " -> " << set.error();
  }
}

TEST(PaletteSetTest, LoadNamesTheFileWhenItFails) {
  testkit::TempDir dir;
  auto missing = PaletteSet::Load(dir.path());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("Palettes.json"), std::string::npos);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load reads it.
  std::ofstream(dir.path() / "Palettes.json") << FivePalette();
  auto loaded = PaletteSet::Load(dir.path());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(loaded.value().IsValid("Skin+4"));
}

}  // namespace
}  // namespace plumora
