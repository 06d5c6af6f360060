// Line breaking of wrapped labels, measured headless with the labels' fonts.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/render/TextCache.h"

namespace plumora {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// No paragraph ends on a lone word when the line above can spare one; every
// line fits and the words keep their order.
TEST(TextLines, NoWordIsLeftAloneOnTheLastLine) {
  struct Case {
    std::string text;
    float size, width;
  };
  const Case cases[] = {
      {"Eight stages to dress up and colour.", 46, 760},
      {"Tap the heart on a cover to keep a stage among your favourites.", 46, 760},
      {"Downloading assets is recommended with Wi-Fi.", 48, 760},
      {"one two three four five six seven eight nine ten eleven twelve", 48, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto lines = TextCache::Lines(c.text, c.size, false, c.width);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_GE(Words(lines.back()).size(), 2u) << ::testing::PrintToString(lines);
    std::vector<std::string> words;
    for (const auto& line : lines) {
      EXPECT_LE(TextCache::Measure(line, c.size, false, 0).x, c.width) << line;
      for (auto& w : Words(line)) words.push_back(w);
    }
    EXPECT_EQ(words, Words(c.text));
  }
}

TEST(TextLines, LinesThatFitAndParagraphBreaksStayAsWritten) {
  EXPECT_EQ(TextCache::Lines("\xE2\x96\xB6  PLAY", 68, true, 600), (std::vector<std::string>{"\xE2\x96\xB6  PLAY"}));
  EXPECT_EQ(TextCache::Lines("Nothing here yet.\nTap it.", 50, false, 820),
            (std::vector<std::string>{"Nothing here yet.", "Tap it."}));
  auto single = TextCache::Lines("Supercalifragilistic", 72, true, 100);
  EXPECT_EQ(single, (std::vector<std::string>{"Supercalifragilistic"})) << "a word wider than the line is not split";
  // The fitted height follows the lines drawn: three lines are taller than two.
  float two = TextCache::Measure("one two three four", 48, false, 330).y;
  float three = TextCache::Measure("one two three four five six", 48, false, 330).y;
  EXPECT_GT(three, two);
}

// A saved picture's path is one word wider than the dialog: it breaks after
// its separators, every line fits, and nothing is lost or reordered.
TEST(TextLines, APathWiderThanTheLineBreaksAtItsSeparators) {
  const std::string text =
      "saved to /home/player/Pictures/Plumora/Plumora_sweetie_2026-12-24_15-04-09.png complete";
  auto lines = TextCache::Lines(text, 46, false, 700);
  ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
  std::string joined, expected;
  for (const auto& line : lines) {
    EXPECT_LE(TextCache::Measure(line, 46, false, 0).x, 700) << line;
    for (char c : line)
      if (c != ' ') joined += c;
  }
  for (char c : text)
    if (c != ' ') expected += c;
  EXPECT_EQ(joined, expected);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    char last = lines[i].back();
    EXPECT_TRUE(std::string("/_-.").find(last) != std::string::npos || lines[i + 1].rfind("complete", 0) == 0 ||
                lines[i].find('/') == std::string::npos)
        << "a break inside the path follows a separator: " << lines[i];
  }
  EXPECT_EQ(lines.back().substr(lines.back().size() - 8), "complete");
}

}  // namespace
}  // namespace plumora
