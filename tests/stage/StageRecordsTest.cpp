/*
 * Decodes JSON into stage records and checks the values, the defaults for fields left out and the
 * error texts. Most tests go through Decode, which resolves pictures in memory and so needs no
 * files. The last one loads through Resources from the fixture folder, where pictures bring their
 * own scale and a record of the wrong type is refused.
 */
#include "records/StageRecords.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/io/Result.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

using json = nlohmann::json;

// Reads a record without pictures resolved: every picture name becomes a
// placeholder sprite named after the reference.
template <class T>
Result<T> Decode(const json& doc) {
  T out;
  RecordReader reader(doc, [](const std::string& entry, std::string&) {
    auto s = std::make_shared<Sprite>();
    s->name = entry;
    return SpriteRef(s, nullptr);
  });
  // On failure the half-filled record is dropped and only the reader's error text goes back.
  if (!reader.ReadRoot(out)) return Result<T>::Fail(reader.error());
  return Result<T>::Ok(std::move(out));
}

TEST(StageRecords, CustomItemTypeIsReadAsNumberOrName) {
  using Type = CustomItem::Type;
  // Numbers outside the table are read as they are: the menu gives such an
  // entry no control instead of refusing the whole record.
  const std::pair<json, Type> good[] = {{0, Type::Item},     {1, Type::Skin},      {"Eyes", Type::Eyes},
                                        {3, Type::OldEye},   {"Hair", Type::Hair}, {5, Type::Eyebrow},
                                        {6, Type{6}},        {-1, Type{-1}},       {2147483647, Type{2147483647}}};
  for (const auto& [value, type] : good) {
    auto r = Decode<CustomItem>({{"type", value}});
    // Fatal, because the next line reads the value, which a failed result does not have.
    ASSERT_TRUE(r) << value << ": " << r.error();
    EXPECT_EQ(r->type, type);
  }
  EXPECT_EQ(CustomItem::TypeName(Type{6}), "");
  // 2147483648 is one past the largest 32-bit int, the last number accepted above, so it must be
  // refused and not wrap to a negative type. The others are a name outside the table, a fraction
  // and a boolean.
  for (const json& bad : {json("Hat"), json(1.5), json(true), json(2147483648LL)}) {
    auto r = Decode<CustomItem>({{"type", bad}});
    EXPECT_FALSE(r) << bad;
    EXPECT_EQ(r.error().rfind("type: ", 0), 0u) << r.error();
  }
}

TEST(StageRecords, ItemsKeepOrderNamesAndEmptyFields) {
  // The JSON library takes a brace list as an object when every element is a pair starting with a
  // string, and as an array otherwise. The extra braces around the items and layers make them
  // arrays, even with a single entry.
  json doc = {{"removable", true},
              {"defaultItem", nullptr},
              {"items",
               {{{"name", "b"},
                 {"lineLayer", {{"sprite", "line.png"}, {"pos", {1, 2, 3}}, {"name", "line"}}},
                 {"colorLayers",
                  {{{"name", "c1"}, {"paintGuide", "g.png"}}, {{"name", "c2"}, {"sprite", nullptr}}}},
                 {"linkLayer", {{{"name", "Skin"}, {"btnImg", "btn.png"}}}},
                 {"silhouette", ""}},
                {{"name", "a"}}}}};
  auto r = Decode<CustomItem>(doc);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->removable);
  // The document leaves this field out, so it keeps its default; defaultItem is present but null
  // and also ends up unset.
  EXPECT_FALSE(r->underSilhouette);
  EXPECT_FALSE(r->defaultItem.has_value());
  ASSERT_EQ(r->items.size(), 2u);
  const Item& b = r->items[0];
  EXPECT_EQ(b.name, "b");
  EXPECT_EQ(b.lineLayer.sprite->name, "line.png");
  EXPECT_EQ(b.lineLayer.pos, (Vec3{1, 2, 3}));
  ASSERT_EQ(b.colorLayers.size(), 2u);
  EXPECT_EQ(b.colorLayers[1].name, "c2");
  EXPECT_TRUE(b.colorLayers[1].sprite.IsEmpty());
  EXPECT_EQ(b.colorLayers[0].paintGuide->name, "g.png");
  EXPECT_EQ(b.linkLayer[0].name, "Skin") << "names are kept as written; readers lower-case them";
  // An empty text gives an empty picture just as the null sprite above does; neither is an error.
  EXPECT_TRUE(b.silhouette.IsEmpty());
  EXPECT_EQ(r->items[1].name, "a");
  EXPECT_TRUE(r->items[1].colorLayers.empty());
}

// The path joins field names with dots and puts list positions, counted from 0, in brackets: the 2
// after "Hair" is the second entry, so its error begins with sorting[1].
TEST(StageRecords, BadFieldsNameTheirPath) {
  struct Case {
    json doc;
    const char* error;
  };
  const Case cases[] = {
      {{{"characters", {{{"categories", {{{"customItems", {{{"title", 7}}}}}}}}}}},
       "characters[0].categories[0].customItems[0].title: expected a text"},
      {{{"characters", {{{"linkColors", "skin"}}}}}, "characters[0].linkColors: expected a list"},
      {{{"sorting", {"Hair", 2}}}, "sorting[1]: expected a text"},
      {{{"bgasset", 1}}, "bgasset: expected true or false"},
      {{{"characters", {{{"icon", 3}}}}}, "characters[0].icon: expected a picture name"},
  };
  for (const auto& c : cases) {
    auto r = Decode<StageSetting>(c.doc);
    EXPECT_FALSE(r) << c.doc;
    EXPECT_EQ(r.error(), c.error);
  }
  // Here the layer itself is the root, so the path is just the field; two numbers are too few for
  // a position.
  auto pos = Decode<Layer>({{"pos", {1, 2}}});
  EXPECT_EQ(pos.error(), "pos: expected a list of 3 numbers");
}

TEST(StageRecords, BuiltInRecordsLoadFromTheFixtureResources) {
  // Must exist before the loads, as the last check looks in it for the message of the refused one.
  LogCapture log;
  Resources res(testkit::SourceDir() / "tests/fixtures/resources");
  auto hair = res.Load<LinkColor>("LinkColor/hair");
  ASSERT_TRUE(hair) << hair.error();
  EXPECT_EQ((*hair)->name, "hair");
  EXPECT_EQ((*hair)->defaultColor, "hair+2");
  ASSERT_TRUE((*hair)->icon);
  auto skin = res.Load<LinkColor>("LinkColor/skin");
  ASSERT_TRUE(skin);
  EXPECT_EQ((*skin)->defaultColor, "") << "empty: a random colour";
  auto odd = res.Load<OddEye>(stage_records::kOddEyePath);
  ASSERT_TRUE(odd) << odd.error();
  EXPECT_FLOAT_EQ((*odd)->turnOn->pixelsPerUnit, 50);
  EXPECT_FLOAT_EQ((*odd)->turnOff->pixelsPerUnit, 100);
  auto icons = res.Load<BGIcon>(stage_records::kBGIconPath);
  ASSERT_TRUE(icons) << icons.error();
  EXPECT_EQ((*icons)->effectIcon, (*icons)->bgIcon) << "one picture, one sprite";
  EXPECT_FALSE(res.Load<LinkColor>("LinkColor/OddEye")) << "an OddEye is not a LinkColor";
  EXPECT_TRUE(log.ContainsPart("it is a OddEye, not a LinkColor"));
}

}  // namespace
}  // namespace plumora
