/*
 * Checks that resource files on disk turn into typed records with their pictures, and that bad
 * ones are refused with a reason. The fixture writes one good record and its PNG into a temporary
 * directory before each test; a test may add more files, then opens a Resources on that directory
 * and loads by a path without an extension. Failures are checked twice, in the returned error and
 * in the captured log.
 */
#include "engine/io/Resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

struct Badge {
  static constexpr std::string_view kTypeName = "Badge";
  // Read never sets this, yet the test expects "gold" after a load, so the loader has to fill it
  // from the last part of the path.
  std::string name;
  SpriteRef icon;
  std::string label;
  void Read(RecordReader& r) {
    r.Field("icon", icon);
    r.Field("label", label);
  }
};

void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

void WritePng(const std::filesystem::path& file, int w, int h) {
  auto bytes = EncodePng(Image::Make(w, h));
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class ResourcesTest : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  LogCapture log;
  void SetUp() override {
    // The picture's 32 pixels per unit and pivot [0, 1] are what the first test looks for on the
    // loaded icon, so change both together.
    Write(dir / "Badge/gold.json",
          R"({"type": "Badge", "record": {"icon": "gold.png", "label": "Gold"},
              "pictures": [{"entry": "gold.png", "pixelsPerUnit": 32, "pivot": [0, 1]}]})");
    WritePng(dir / "Badge/gold.png", 3, 2);
  }
};

TEST_F(ResourcesTest, ReadsARecordByPathWithItsPictures) {
  Resources res(dir.path());
  EXPECT_TRUE(res.Has("Badge/gold"));
  EXPECT_FALSE(res.Has("Badge/silver"));
  auto gold = res.Load<Badge>("Badge/gold");
  ASSERT_TRUE(gold) << gold.error();
  EXPECT_EQ((*gold)->name, "gold");
  EXPECT_EQ((*gold)->label, "Gold");
  ASSERT_TRUE((*gold)->icon);
  EXPECT_EQ((*gold)->icon->Width(), 3);
  EXPECT_FLOAT_EQ((*gold)->icon->pixelsPerUnit, 32);
  EXPECT_FLOAT_EQ((*gold)->icon->pivotY, 1);
  auto again = res.Load<Badge>("Badge/gold");
  EXPECT_EQ((*again)->icon, (*gold)->icon) << "pictures are decoded once";
  auto sprite = res.LoadSprite("Badge/gold");
  ASSERT_TRUE(sprite) << sprite.error();
  EXPECT_EQ(sprite.value()->Height(), 2);
}

TEST_F(ResourcesTest, BadFilesFailWithALogLine) {
  Write(dir / "Badge/wrongtype.json", R"({"type": "Other", "record": {}})");
  Write(dir / "Badge/norecord.json", R"({"type": "Badge"})");
  // The 5000 brackets are never closed, so this text is also malformed; the nesting limit has to
  // be reported before the parser reaches the missing ends.
  Write(dir / "Badge/deep.json", R"({"type": "Badge", "record": {"label": )" + std::string(5000, '[') + "}}");
  Write(dir / "Badge/nopicture.json", R"({"type": "Badge", "record": {"icon": "none.png"}})");
  Write(dir / "Badge/escape.json", R"({"type": "Badge", "record": {"icon": "../../etc/passwd"}})");
  Write(dir / "Badge/badfield.json", R"({"type": "Badge", "record": {"label": ["x"]}})");
  Write(dir / "Badge/huge.json", R"({"type": "Badge", "record": {"icon": "huge.png"}})");
  // One row of 8193 pixels is cheap to encode, and still refused for its dimensions.
  WritePng(dir / "Badge/huge.png", 8193, 1);
  Resources res(dir.path());
  const std::pair<const char*, const char*> cases[] = {
      {"Badge/missing", "cannot read"},
      {"Badge/wrongtype", "it is a Other, not a Badge"},
      {"Badge/norecord", "needs a \"type\" and a \"record\""},
      {"Badge/deep", "nested deeper"},
      {"Badge/nopicture", "picture none.png"},
      {"Badge/escape", "not a relative path"},
      {"Badge/badfield", "label: expected a text"},
      {"Badge/huge", "outside the allowed"},
      {"../Badge/gold", "not a resource path"},
  };
  for (const auto& [path, expected] : cases) {
    // Clearing keeps each case to the lines its own load wrote.
    log.Clear();
    auto r = res.Load<Badge>(path);
    EXPECT_FALSE(r) << path;
    EXPECT_NE(r.error().find(expected), std::string::npos) << path << ": " << r.error();
    EXPECT_TRUE(log.ContainsPart(std::string("Resource ") + path + " cannot be loaded")) << path;
  }
}

}  // namespace
}  // namespace plumora
