/*
 * Checks how JSON documents become GameSetting and NoteSetting records, and the exact error text
 * when they cannot. Both tests go through Decode, which runs a RecordReader with a picture
 * resolver of its own, so pictures need no bundle.
 */
#include <gtest/gtest.h>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "engine/io/Result.h"

namespace plumora {
namespace {

using json = nlohmann::json;

template <class T>
Result<T> Decode(const json& doc) {
  T out;
  // Each entry but missing.png yields a sprite named after it, so a test can tell from the name
  // which picture a field received.
  RecordReader reader(doc, [](const std::string& entry, std::string& error) {
    if (entry == "missing.png") {
      error = "picture missing.png is not in the bundle";
      return SpriteRef();
    }
    auto s = std::make_shared<Sprite>();
    s->name = entry;
    return SpriteRef(s, nullptr);
  });
  if (!reader.ReadRoot(out)) return Result<T>::Fail(reader.error());
  return Result<T>::Ok(std::move(out));
}

TEST(CatalogueRecords, GameSettingListsStagesInOrder) {
  // nlohmann::json makes a braced list an object only if every element is a pair starting with a
  // text, so the extra brace level keeps gameStages an array.
  auto r = Decode<GameSetting>(
      {{"gameStages", {{{"name", "b"}, {"version", 7}, {"tags", {"x", "y"}}}, {{"name", "a"}}}}});
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->gameStages.size(), 2u);
  EXPECT_EQ(r->gameStages[0].name, "b");
  EXPECT_EQ(r->gameStages[0].version, 7);
  EXPECT_EQ(r->gameStages[0].tags, (std::vector<std::string>{"x", "y"}));
  // The second stage gives only a name; its other fields stay at their defaults instead of
  // failing.
  EXPECT_EQ(r->gameStages[1].version, 0);
  EXPECT_TRUE(r->gameStages[1].tags.empty());

  // 4294967296 is 2^32, whose low 32 bits are 0, so plain truncation would pass as version 0;
  // 2147483648 is one past the largest accepted value.
  const std::pair<json, const char*> bad[] = {
      {{{"gameStages", {{{"version", 4294967296LL}}}}}, "gameStages[0].version: number out of the 32-bit range"},
      {{{"gameStages", {{{"version", 2147483648LL}}}}}, "gameStages[0].version: number out of the 32-bit range"},
      {{{"gameStages", {{{"version", "3"}}}}}, "gameStages[0].version: expected a whole number"},
      {{{"gameStages", {{{"tags", {1}}}}}}, "gameStages[0].tags[0]: expected a text"},
      {json::array(), "a record must be a JSON object"},
  };
  for (const auto& [doc, error] : bad) EXPECT_EQ(Decode<GameSetting>(doc).error(), error) << doc;
  EXPECT_EQ(Decode<GameSetting>({{"gameStages", {{{"version", -2147483648LL}}}}})->gameStages[0].version,
            -2147483647 - 1);
}

TEST(CatalogueRecords, NoteCarriesTextsLinksAndPictures) {
  auto r = Decode<NoteSetting>({{"title", "Hi"},
                                {"text", "a\nb"},
                                {"closeIcon", "x.png"},
                                {"links", {{{"label", "Site"}, {"url", "https://example.org"}, {"icon", "i.png"}}}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->title, "Hi");
  EXPECT_EQ(r->text, "a\nb");
  EXPECT_TRUE(r->background.IsEmpty());
  EXPECT_EQ(r->closeIcon->name, "x.png");
  ASSERT_EQ(r->links.size(), 1u);
  EXPECT_EQ(r->links[0].url, "https://example.org");
  EXPECT_EQ(r->links[0].icon->name, "i.png");
  // The resolver's own message comes back behind the path of the field that asked for the picture.
  EXPECT_EQ(Decode<NoteSetting>({{"links", {{{"icon", "missing.png"}}}}}).error(),
            "links[0].icon: picture missing.png is not in the bundle");
}

}  // namespace
}  // namespace plumora
