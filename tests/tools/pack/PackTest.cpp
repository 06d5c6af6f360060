/*
 * Runs Pack on the fixture tree, or on changed copies of it, and checks both its report and the
 * files it leaves behind. Good content is read back through Bundle as typed records, which holds
 * the writer and the reader to each other. Broken content has to give an exact list of problems
 * and no output folder. Further tests require repeatable bytes, an untouched old output after a
 * failed write, and SVG rasters reused only while they still fit. All output goes to temporary
 * folders, and the fixture is copied before it is changed.
 */
#include "tools/pack/Packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "engine/core/Log.h"
#include "engine/io/Bundle.h"
#include "engine/io/Png.h"
#include "records/StageRecords.h"
#include "tests/tools/pack/PackFixture.h"

namespace plumora::pack {
namespace {

using namespace plumora::pack::testing;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Keys are paths relative to the root with forward slashes, so two trees in different places
// compare equal when their files do. Folders are not listed, so an empty one does not show up in a
// comparison.
std::map<std::string, std::vector<std::uint8_t>> AllFiles(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = ReadBytes(e.path());
  return files;
}

// The one warning the fixture packs with: its forest stage adds a prop named
// like the shared one, which the game's first-found rule is tested with.
const std::vector<std::string> kFixtureWarnings = {
    "stages/forest/subprop/Custom.json: items[0].name: item \"tree\" has the name of propasset/Custom.json: "
    "items[0].name, which the propasset slot lists first: a player who chooses this one finds the shared one at "
    "the next visit"};

// Writes a real PNG of the given size over whatever is there. The limit tests need one whose
// header and data agree, so that its size is the only thing wrong.
void WritePng(const fs::path& file, int width, int height) {
  auto png = EncodePng(Image::Make(width, height));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty folder
// of its own.
class PackTest : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  LogCapture log;

  // The bundle's name is the last part of its path: forest/forest_hair is opened as forest_hair. A
  // failure to open is recorded as a test failure and gives a null pointer.
  std::shared_ptr<Bundle> OpenBundle(const fs::path& out, const std::string& path) {
    auto b = Bundle::Open(out / path, fs::path(path).filename().string());
    EXPECT_TRUE(b) << b.error();
    return b ? b.value() : nullptr;
  }
};

TEST_F(PackTest, PackedFixtureReadsBackRecordForRecord) {
  auto out = dir / "server";
  std::vector<std::string> progress;
  auto report = Pack(OptionsFor(FixtureContent(), out), [&](const std::string& l) { progress.push_back(l); });
  // The streamed text is evaluated only when the assertion fails, so front() is not called on the
  // empty list of a good run.
  ASSERT_TRUE(report.ok()) << report.problems.front();
  EXPECT_EQ(report.warnings, kFixtureWarnings);
  // Tied to the fixture: a bundle added there changes this number, the one in
  // CheckOnlyWritesNothing and those in the command test.
  EXPECT_EQ(report.written, 19u);
  EXPECT_EQ(report.unchanged, 0u);
  EXPECT_FALSE(progress.empty());

  // Every bundle sits at its path with a manifest whose lines 2 and 6 describe it.
  for (const auto& b : report.bundles) {
    SCOPED_TRACE(b.path);
    auto bytes = ReadBytes(out / b.path);
    ASSERT_EQ(bytes.size(), b.size);
    auto lines = Lines(ReadText(out / (b.path + ".manifest")));
    // Guards the two indexes below; a shorter manifest ends the test here instead of reading past
    // the vector.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "CRC: " + std::to_string(Crc32(std::span<const std::uint8_t>(bytes))));
    EXPECT_EQ(lines[5], "Hash: " + HashBytes(std::span<const std::uint8_t>(bytes)).ToHex());
    // With the line before, the hash computed from the file, the one in the manifest and the one
    // in the report must all agree.
    EXPECT_EQ(HashBytes(std::span<const std::uint8_t>(bytes)), b.hash);
  }
  EXPECT_EQ(ReadText(out / "forest/version"), "version:3\n");
  EXPECT_EQ(ReadText(out / "seaside/version"), "version:1\n");

  // Catalogue.
  auto catalogue = OpenBundle(out, "gamesetting");
  ASSERT_TRUE(catalogue);
  // LoadRecord gives a result that holds either an error or a reference to the record, so the
  // fields are reached with (*game)->.
  auto game = catalogue->LoadRecord<GameSetting>("GameSetting");
  ASSERT_TRUE(game) << game.error();
  ASSERT_EQ((*game)->gameStages.size(), 2u);
  EXPECT_EQ((*game)->gameStages[0].name, "forest");
  // This is the catalogue's own number for the stage. The 3 in forest/version is a different one,
  // the stage's content version kept in its stage.json.
  EXPECT_EQ((*game)->gameStages[0].version, 2);
  EXPECT_EQ((*game)->gameStages[0].tags, (std::vector<std::string>{"cute", "green"}));
  auto note = catalogue->LoadRecord<NoteSetting>("Note");
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ((*note)->text, "Two stages to dress up.\nMore soon.");
  ASSERT_EQ((*note)->links.size(), 2u);
  EXPECT_EQ((*note)->links[0].url, "https://example.org/plumora");
  ASSERT_TRUE((*note)->links[0].icon);
  // A link may go without an icon; it then loads as an empty reference, not as an error.
  EXPECT_TRUE((*note)->links[1].icon.IsEmpty());
  ASSERT_TRUE((*note)->closeIcon);
  EXPECT_EQ((*note)->closeIcon->Width(), 12) << "SVG rasterised at the size pictures.json asks";

  // Shared backgrounds.
  for (const char* name : {"bgasset", "propasset", "effectasset"}) {
    auto b = OpenBundle(out, name);
    ASSERT_TRUE(b);
    auto bg = b->LoadRecord<CustomBG>("Custom");
    ASSERT_TRUE(bg) << bg.error();
    EXPECT_EQ((*bg)->items.size(), 1u) << name;
  }
  // The bundle pointer is a temporary that ends with this statement, so the checks below also rely
  // on the record staying alive without it.
  auto effect = OpenBundle(out, "effectasset")->LoadRecord<CustomBG>("Custom");
  const Layer& spark = (*effect)->items[0].colorLayers[0];
  // Pixel density and pivot belong to the sprite, not to the PNG, and have to survive packing
  // along with the pixels.
  EXPECT_FLOAT_EQ(spark.sprite->pixelsPerUnit, 50);
  EXPECT_FLOAT_EQ(spark.sprite->pivotY, 0);

  // Stage, characters, every entry.
  auto cover = OpenBundle(out, "forest/forest_cover");
  auto coverPicture = cover->LoadSprite("Cover");
  ASSERT_TRUE(coverPicture) << coverPicture.error();
  EXPECT_EQ(coverPicture.value()->Width(), 8);
  EXPECT_EQ(coverPicture.value()->Height(), 10);
  EXPECT_TRUE(cover->LoadSprite("Title"));

  auto setting = OpenBundle(out, "forest/forest_stagesetting")->LoadRecord<StageSetting>("Stage");
  ASSERT_TRUE(setting) << setting.error();
  // The first star takes the reference out of the result, the second the record out of the
  // reference.
  const StageSetting& s = **setting;
  // The name the record was loaded by; the stage's title is the separate stageName.
  EXPECT_EQ(s.name, "Stage");
  EXPECT_EQ(s.stageName, "Forest");
  EXPECT_TRUE(s.bgasset);
  EXPECT_TRUE(s.propasset);
  EXPECT_TRUE(s.effectasset);
  EXPECT_EQ(s.sorting.front(), "Hair");
  ASSERT_EQ(s.characters.size(), 2u);
  EXPECT_EQ(s.characters[0].name, "Girl");
  EXPECT_EQ(s.characters[0].linkColors.size(), 9u);
  ASSERT_EQ(s.characters[0].categories.size(), 3u);
  EXPECT_EQ(s.characters[0].categories[1].customItems[2].title, "OldEye");
  ASSERT_TRUE(s.characters[1].icon);
  EXPECT_EQ(s.characters[1].icon->name, "cat");

  using Type = CustomItem::Type;
  const std::pair<const char*, Type> entries[] = {{"skin", Type::Skin},   {"eyes", Type::Eyes},
                                                  {"hair", Type::Hair},   {"brow", Type::Eyebrow},
                                                  {"oldeye", Type::OldEye}, {"dress", Type::Item},
                                                  {"catskin", Type::Skin}};
  // A bundle is named after the stage, an underscore and the entry's title in lower case: the
  // entry "OldEye" is read from forest_oldeye. Both skin and catskin are of type Skin, as each
  // character has its own.
  for (const auto& [title, type] : entries) {
    auto custom = OpenBundle(out, std::string("forest/forest_") + title)->LoadRecord<CustomItem>("Custom");
    ASSERT_TRUE(custom) << custom.error();
    EXPECT_EQ((*custom)->type, type) << title;
  }
  auto hair = OpenBundle(out, "forest/forest_hair")->LoadRecord<CustomItem>("Custom").value();
  EXPECT_TRUE(hair->removable);
  // An entry that can be taken off may go without a default item. A Skin entry may not, as one of
  // the broken cases below shows.
  EXPECT_FALSE(hair->defaultItem.has_value());
  ASSERT_EQ(hair->items.size(), 2u);
  EXPECT_EQ(hair->items[0].name, "bob");
  EXPECT_EQ(hair->items[0].linkLayer[0].name, "Hair");
  // Compared exactly, so the depth 0.01f has to come back as the same float after its way through
  // the bundle.
  EXPECT_EQ(hair->items[0].linkLayer[0].pos, (Vec3{0, 3, 0.01f}));
  EXPECT_TRUE(hair->items[1].silhouette.IsEmpty());
  auto eyes = OpenBundle(out, "forest/forest_eyes")->LoadRecord<CustomItem>("Custom").value();
  ASSERT_TRUE(eyes->defaultItem.has_value());
  // The default item's linked layers must all arrive, not just the first.
  EXPECT_EQ(eyes->defaultItem->linkLayer.size(), 5u);
  EXPECT_TRUE(eyes->underSilhouette);
  auto skin = OpenBundle(out, "forest/forest_skin")->LoadRecord<CustomItem>("Custom").value();
  ASSERT_TRUE(skin->defaultItem->lineLayer.btnImg);
  EXPECT_EQ(skin->defaultItem->lineLayer.btnImg->Width(), 4) << "from skin_btn.svg";

  auto sub = OpenBundle(out, "forest/forest_subbg")->LoadRecord<CustomBG>("Custom");
  ASSERT_TRUE(sub) << sub.error();
  EXPECT_EQ((*sub)->items[0].name, "meadow");
  auto props = OpenBundle(out, "forest/forest_subprop")->LoadRecord<CustomBG>("Custom");
  ASSERT_TRUE(props) << props.error();
  EXPECT_EQ((*props)->items[0].name, "tree") << "the same name as the shared prop";
  EXPECT_FALSE(fs::exists(out / "seaside/seaside_subprop")) << "propasset is false";
  // The swimsuit shows that seaside was packed, so the absent seaside_subprop above is due to the
  // flag and not to a skipped stage.
  EXPECT_TRUE(fs::exists(out / "seaside/seaside_swimsuit"));
}

TEST_F(PackTest, PackingIsReproducible) {
  auto a = dir / "a";
  auto b = dir / "b";
  auto first = Pack(OptionsFor(FixtureContent(), a));
  ASSERT_TRUE(first.ok()) << first.problems.front();
  ASSERT_TRUE(Pack(OptionsFor(FixtureContent(), b)).ok());
  // Two different output folders are used, so a path or a time written into a bundle, manifest or
  // version file would show as a difference.
  EXPECT_EQ(AllFiles(a), AllFiles(b));

  // Packing again over the same output changes nothing.
  auto again = Pack(OptionsFor(FixtureContent(), a));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.written, 0u);
  // Every bundle of the first run has to be recognised as the same, and bytesWritten shows that no
  // other file was rewritten either.
  EXPECT_EQ(again.unchanged, first.bundles.size());
  EXPECT_EQ(again.bytesWritten, 0u);

  // One changed picture rewrites its bundle only; the others keep their hashes.
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  // Puts another valid picture of the same folder under the old file name, so only the contents
  // change and no record has to be edited.
  fs::copy_file(dir / "content/stages/forest/dress/dress_line.png", dir / "content/stages/forest/dress/ribbon.png",
                fs::copy_options::overwrite_existing);
  auto changed = Pack(OptionsFor(dir / "content", a));
  ASSERT_TRUE(changed.ok()) << changed.problems.front();
  EXPECT_EQ(changed.written, 1u);
  // Compares by index, which needs both reports to list their bundles in the same order.
  for (std::size_t i = 0; i < changed.bundles.size(); ++i) {
    bool isDress = changed.bundles[i].name == "forest_dress";
    EXPECT_EQ(changed.bundles[i].written, isDress) << changed.bundles[i].name;
    // Reads as: the hash is the same exactly when the bundle is not the dress. A dress with an
    // unchanged hash fails as well as another bundle with a new one.
    EXPECT_EQ(changed.bundles[i].hash == first.bundles[i].hash, !isDress) << changed.bundles[i].name;
  }
  auto manifest = Lines(ReadText(a / "forest/forest_dress.manifest"));
  // Index 11 is the place of forest_dress in the report. A bundle added to the fixture ahead of it
  // moves that place.
  EXPECT_EQ(manifest[5], "Hash: " + changed.bundles[11].hash.ToHex());
}

// A write that fails late (here the version file, after every bundle) leaves
// the earlier output exactly as it was: the catalogue never lists bundles that
// were not written.
TEST_F(PackTest, AFailedWriteLeavesTheOldOutputWhole) {
  auto out = dir / "out";
  ASSERT_TRUE(Pack(OptionsFor(FixtureContent(), out)).ok());
  auto before = AllFiles(out);
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  // Gives the new tree a different catalogue bundle, so a catalogue put in place too early would
  // differ from the old one.
  EditJson(dir / "content/catalogue/GameSetting.json", [](auto& j) { j["gameStages"][0]["tags"] = {"changed"}; });
  EditJson(dir / "content/stages/seaside/stage.json", [](auto& j) { j["version"] = 9; });
  fs::remove(out / "seaside/version");
  // A folder with something in it now has the version file's name. A file can be neither opened
  // for writing nor renamed onto it, whatever the user's rights, so the write also fails when the
  // tests run as root.
  fs::create_directories(out / "seaside/version/blocked");

  auto report = Pack(OptionsFor(dir / "content", out));
  ASSERT_EQ(report.problems.size(), 1u) << ::testing::PrintToString(report.problems);
  // Searching backwards from position 0 can only match at the start, so this is a "starts with"
  // test. The system's reason after the prefix is left open.
  EXPECT_EQ(report.problems[0].rfind((out / "seaside/version").string() + ": cannot be written", 0), 0u)
      << report.problems[0];
  EXPECT_EQ(report.written, 0u);
  // The test itself replaced this file with a folder, which AllFiles does not list, so it has to
  // leave the expected state too.
  before.erase("seaside/version");
  auto after = AllFiles(out);
  EXPECT_EQ(after, before) << "the catalogue and every bundle are the old ones";
  // The output folder's neighbours are searched as well: a failed run may not leave a working
  // folder beside it.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("staging"), std::string::npos) << entry.path();

  // With the obstacle gone the same tree packs, and the new catalogue lands.
  fs::remove_all(out / "seaside/version");
  ASSERT_TRUE(Pack(OptionsFor(dir / "content", out)).ok());
  // Only the version entry was erased from the earlier state, so the old catalogue is still there
  // to compare with; the edited tags must make the new one differ.
  EXPECT_NE(AllFiles(out).at("gamesetting"), before.at("gamesetting"));
  EXPECT_EQ(ReadText(out / "seaside/version"), "version:9\n");
}

TEST_F(PackTest, CheckOnlyWritesNothing) {
  auto opts = OptionsFor(FixtureContent(), dir / "out");
  opts.checkOnly = true;
  auto report = Pack(opts);
  EXPECT_TRUE(report.ok());
  // A check still lists all the bundles it would make; only the writing is left out.
  EXPECT_EQ(report.bundles.size(), 19u);
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// Each broken copy of the fixture is refused with the one line that names the
// file and field, and nothing is written.
TEST_F(PackTest, BrokenContentIsRefusedWithOneLinePerProblem) {
  // One way to break the fixture: breakIt changes the private copies of the content and resource
  // folders, and expected lists every problem in the order Pack reports them.
  struct Case {
    const char* what;
    std::function<void(const fs::path& content, const fs::path& resources)> breakIt;
    std::vector<std::string> expected;
  };
  const std::string stageFile = "stages/forest/stagesetting/Stage.json";
  const Case cases[] = {
      {"link layer not in linkColors",
       [](auto& c, auto&) {
         // The dress is an entry of both characters, and each has its own linkColors, so one wrong
         // layer name gives two lines, one for Girl and one for Cat.
         EditJson(c / "stages/forest/dress/Custom.json", [](auto& j) { j["items"][0]["linkLayer"][0]["name"] = "Bow"; });
       },
       {"stages/forest/dress/Custom.json: items[0].linkLayer[0].name: link layer \"Bow\" follows a linked colour "
        "that is not in linkColors of character \"Girl\" (stages/forest/stagesetting/Stage.json)",
        "stages/forest/dress/Custom.json: items[0].linkLayer[0].name: link layer \"Bow\" follows a linked colour "
        "that is not in linkColors of character \"Cat\" (stages/forest/stagesetting/Stage.json)"}},
      {"fixed linked colour missing",
       [](auto& c, auto&) {
         // Index 1 is "hair". Its loss is noticed in two places: the Hair entry itself needs the
         // colour, and so does the link layer inside that entry's record.
         EditJson(c / "stages/forest/stagesetting/Stage.json",
                  [](auto& j) { j["characters"][0]["linkColors"].erase(1); });
       },
       {stageFile + ": characters[0].categories[1].customItems[0]: linked colour \"hair\" is not in linkColors of "
                    "character \"Girl\" (entry \"Hair\" is a Hair entry)",
        "stages/forest/hair/Custom.json: items[0].linkLayer[0].name: link layer \"Hair\" follows a linked colour "
        "that is not in linkColors of character \"Girl\" (stages/forest/stagesetting/Stage.json)"}},
      {"eye colours missing",
       [](auto& c, auto&) {
         // Lists eight of the nine colours; the one left out, "subeyeball", is among those an Eyes
         // entry needs.
         EditJson(c / "stages/forest/stagesetting/Stage.json",
                  [](auto& j) { j["characters"][0]["linkColors"] = {"skin", "hair", "eyebrow", "eyeliner", "eyeball",
                                                                    "whiteeye", "subwhiteeye", "ribbon"}; });
       },
       {stageFile + ": characters[0].categories[0].customItems[1]: linked colour \"subeyeball\" is not in "
                    "linkColors of character \"Girl\" (entry \"Eyes\" is an Eyes entry)"}},
      {"linked colour without its built-in record",
       [](auto&, auto& r) { fs::remove(r / "LinkColor/ribbon.json"); },
       {stageFile + ": characters[0].linkColors[8]: needs the built-in record LinkColor/ribbon"}},
      {"odd-eye record missing", [](auto&, auto& r) { fs::remove(r / "LinkColor/OddEye.json"); },
       {stageFile + ": characters[0].categories[0].customItems[1]: needs the built-in record LinkColor/OddEye"}},
      {"linked colour in capitals",
       [](auto& c, auto&) {
         // The spelling is the only complaint: no second line says that a built-in record for
         // "Ribbon" is missing.
         EditJson(c / "stages/forest/stagesetting/Stage.json", [](auto& j) { j["characters"][1]["linkColors"][1] = "Ribbon"; });
       },
       {stageFile + ": characters[1].linkColors[1]: linked colour \"Ribbon\" must be written in lower case"}},
      {"skin entry without defaultItem",
       [](auto& c, auto&) { EditJson(c / "stages/forest/skin/Custom.json", [](auto& j) { j["defaultItem"] = nullptr; }); },
       {"stages/forest/skin/Custom.json: defaultItem: a Skin entry needs a defaultItem"}},
      {"stage name with capitals",
       [](auto& c, auto&) {
         // The folder stages/seaside stays as it is. The spelling is reported alone, without
         // another line for a missing folder SeaSide.
         EditJson(c / "catalogue/GameSetting.json", [](auto& j) { j["gameStages"][1]["name"] = "SeaSide"; });
       },
       {"catalogue/GameSetting.json: gameStages[1].name: stage name \"SeaSide\" must be lower case"}},
      {"stage name longer than a file name",
       [](auto& c, auto&) {
         EditJson(c / "catalogue/GameSetting.json", [](auto& j) { j["gameStages"][1]["name"] = std::string(4096, 'a'); });
         fs::remove_all(c / "stages/seaside");  // no folder can carry such a name
       },
       {"catalogue/GameSetting.json: gameStages[1].name: stage name \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\" is 4096 "
        "bytes long; at most 64 are allowed"}},
      {"entry title too long for a bundle name",
       [](auto& c, auto&) {
         // The limit is on the joined name: "forest" has 6 bytes, the underscore 1 and the title
         // 130, which makes 137 where 128 are allowed.
         EditJson(c / "stages/forest/stagesetting/Stage.json",
                  [](auto& j) { j["characters"][0]["categories"][0]["customItems"][0]["title"] = std::string(130, 'b'); });
         // The skin folder no longer belongs to an entry; left in place it would add a warning
         // about an unused folder, and the loop below allows no extra warnings.
         fs::remove_all(c / "stages/forest/skin");  // nor a category folder of such a title
       },
       {stageFile + ": characters[0].categories[0].customItems[0].title: title \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...\" "
                    "is 130 bytes long; a stage name, \"_\" and a title together may have at most 128"}},
      {"category bundle without Custom", [](auto& c, auto&) { fs::remove(c / "stages/forest/brow/Custom.json"); },
       {"stages/forest/brow/Custom.json: missing (the bundle forest_brow needs its \"Custom\" record)"}},
      {"category folder missing", [](auto& c, auto&) { fs::remove_all(c / "stages/forest/oldeye"); },
       {stageFile + ": characters[0].categories[1].customItems[2].title: entry \"OldEye\" has no category folder "
                    "stages/forest/oldeye"}},
      {"sprite file missing", [](auto& c, auto&) { fs::remove(c / "stages/forest/dress/ribbon.png"); },
       {"stages/forest/dress/Custom.json: items[0].linkLayer[0].sprite: picture \"ribbon.png\" not found (no "
        "stages/forest/dress/ribbon.png or ribbon.svg)"}},
      {"cover picture missing", [](auto& c, auto&) { fs::remove(c / "stages/forest/cover/Cover.svg"); },
       {"stages/forest/cover: Cover: picture \"Cover.png\" not found (no stages/forest/cover/Cover.png or Cover.svg)"}},
      {"field of the wrong type",
       [](auto& c, auto&) { EditJson(c / "stages/forest/eyes/Custom.json", [](auto& j) { j["removable"] = "yes"; }); },
       {"stages/forest/eyes/Custom.json: removable: expected true or false, got \"yes\""}},
      {"every wrong field of one file",
       [](auto& c, auto&) {
         // Reading goes on after the first wrong field, so an author sees both mistakes in one
         // run.
         EditJson(c / "stages/forest/eyes/Custom.json", [](auto& j) {
           j["removable"] = "yes";
           j["underSilhouette"] = 3;
         });
       },
       {"stages/forest/eyes/Custom.json: removable: expected true or false, got \"yes\"",
        "stages/forest/eyes/Custom.json: underSilhouette: expected true or false, got 3"}},
      {"a wrong field deep in a list shows its value",
       [](auto& c, auto&) {
         // The problem is placed at the whole vector, pos, and shows all of its value, though only
         // its third number is wrong.
         EditJson(c / "stages/forest/dress/Custom.json", [](auto& j) { j["items"][0]["colorLayers"][1]["pos"][2] = "up"; });
       },
       {"stages/forest/dress/Custom.json: items[0].colorLayers[1].pos: expected a number, got [0,-1,\"up\"]"}},
      // Names the game saves and finds by exact comparison: a second one of a
      // name could be chosen but never found again.
      {"two items of one name in a category",
       [](auto& c, auto&) {
         // The dress has a single item, so its copy becomes items[1]. The later of the two is
         // reported and the earlier one named as the owner.
         EditJson(c / "stages/forest/dress/Custom.json", [](auto& j) { j["items"].push_back(j["items"][0]); });
       },
       {"stages/forest/dress/Custom.json: items[1].name: item \"summer\" is also the name of items[0].name; the game "
        "saves the chosen item by name and finds the first item of that name, so a player who chose this one would "
        "find the other at the next visit"}},
      {"two items of one name in a background bundle",
       [](auto& c, auto&) {
         // Background bundles follow the same rule as categories, because their chosen item is
         // saved by name too.
         EditJson(c / "stages/forest/subbg/Custom.json", [](auto& j) { j["items"].push_back(j["items"][0]); });
       },
       {"stages/forest/subbg/Custom.json: items[1].name: item \"meadow\" is also the name of items[0].name; the game "
        "saves the chosen item by name"}},
      {"two characters of one name",
       [](auto& c, auto&) {
         // The second character takes the first one's name; the line is placed at the later one
         // again.
         EditJson(c / "stages/forest/stagesetting/Stage.json", [](auto& j) { j["characters"][1]["name"] = "Girl"; });
       },
       {stageFile + ": characters[1].name: character \"Girl\" is also the name of characters[0].name; a character's "
                    "name names its menu and its saved linked colours, so the two would share them"}},
      {"one title twice in one character",
       [](auto& c, auto&) {
         EditJson(c / "stages/forest/stagesetting/Stage.json", [](auto& j) {
           // Copies the Skin entry from the first category into the third. Titles must be unique
           // in the whole character, not just within a category.
           j["characters"][0]["categories"][2]["customItems"].push_back(j["characters"][0]["categories"][0]["customItems"][0]);
         });
       },
       {stageFile + ": characters[0].categories[2].customItems[1].title: title \"Skin\" is also the name of "
                    "characters[0].categories[0].customItems[0].title; one character cannot have two entries of one title"}},
      {"two spellings of one title",
       [](auto& c, auto&) {
         // Here the two titles belong to different characters. Sharing an entry is allowed, as
         // with the dress, but only under one spelling, since bundle names ignore case and saved
         // keys do not.
         EditJson(c / "stages/forest/stagesetting/Stage.json",
                  [](auto& j) { j["characters"][1]["categories"][0]["customItems"][0]["title"] = "SKIN"; });
         // Nothing uses this folder after the retitling, and leaving it would bring an unexpected
         // warning.
         fs::remove_all(c / "stages/forest/catskin");
       },
       {stageFile + ": characters[1].categories[0].customItems[0].title: title \"SKIN\" differs from \"Skin\" "
                    "(characters[0].categories[0].customItems[0].title) only in case: both would load the bundle "
                    "forest_skin but save under different keys; write them alike"}},
      {"two palettes of one name",
       [](auto&, auto& r) {
         // Renames the third palette to the first one's name. The expected line begins with
         // "(...)" because the resource folder's path differs from run to run.
         EditJson(r / "Palettes.json", [](auto& j) { j["palettes"][2]["name"] = "Rose"; });
       },
       {"(...)/Palettes.json: palettes[2].name: palette \"Rose\" is also the name of palettes[0].name; saved colours "
        "name their palette, so one of the two could never be found"}},
      // A misspelt linked colour: one line, where it is written, with what it
      // most likely meant; not one more per entry and layer that needed it.
      {"misspelt linked colour",
       [](auto& c, auto&) {
         // Without the check for a likely meaning this would also set off the two "hair" lines of
         // the earlier case.
         EditJson(c / "stages/forest/stagesetting/Stage.json", [](auto& j) { j["characters"][0]["linkColors"][1] = "hiar"; });
       },
       {stageFile + ": characters[0].linkColors[1]: needs the built-in record LinkColor/hiar (...)); did you mean "
                    "\"hair\"?"}},
      // The game's limits, by the bundle's use.
      {"a category picture over the game's limit",
       [](auto& c, auto&) { WritePng(c / "stages/forest/dress/ribbon.png", 4097, 1); },
       {"stages/forest/dress/ribbon.png: is 4097x1; the game accepts at most 4096x4096 in a bundle (forest_dress)"}},
      {"a cover picture over the covers' limit",
       [](auto& c, auto&) { WritePng(c / "stages/forest/cover/Title.png", 16, 2049); },
       {"stages/forest/cover/Title.png: is 16x2049; the game accepts at most 2048x2048 in a cover bundle (forest_cover)"}},
      {"an SVG declared over the limit",
       [](auto& c, auto&) {
         // The comment ahead of the root element holds a false svg tag of width 1. A size taken
         // from the first match in the text would pass, so the real root has to be found.
         std::ofstream(c / "stages/forest/cover/Cover.svg", std::ios::trunc)
             << "<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\"> -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                "width=\"12000\" height=\"24000\"><rect width=\"10\" height=\"10\"/></svg>";
       },
       {"stages/forest/cover/Cover.svg: declares its size as 12000x24000; the game accepts at most 2048x2048 in a cover "
        "bundle (forest_cover); give it a smaller width and height in pictures.json"}},
      {"an SVG asked for over the limit",
       [](auto& c, auto&) {
         // Only a width is asked for; the height follows from the picture's shape, and as
         // close.svg is square the result is 3000x3000, above the catalogue's 2048.
         EditJson(c / "catalogue/pictures.json", [](auto& j) { j["pictures"]["close.png"] = {{"width", 3000}}; });
       },
       {"catalogue/close.svg: would rasterise at 3000x3000; the game accepts at most 2048x2048 in the catalogue "
        "(gamesetting)"}},
      {"the catalogue's pictures over its bundle's budget",
       [](auto& c, auto&) {
         // Five pictures at the largest side allowed (and the 12 x 12 close icon):
         // each passes, together they do not.
         WritePng(c / "catalogue/big0.png", 2048, 2048);
         for (int i = 1; i < 5; ++i)
           fs::copy_file(c / "catalogue/big0.png", c / ("catalogue/big" + std::to_string(i) + ".png"));
         // One background and four link icons make the five large pictures. At 4 bytes a pixel
         // each takes 2048 x 2048 x 4 = 16777216 bytes, five take 83886080, and the 12 x 12 close
         // icon adds 576: 83886656 in all. The limit equals four such pictures.
         EditJson(c / "catalogue/Note.json", [](auto& j) {
           j["background"] = "big0.png";
           // The fixture's links are dropped first, so their icons do not count towards the sum.
           j["links"] = nlohmann::json::array();
           for (int i = 1; i < 5; ++i)
             j["links"].push_back({{"label", "x"}, {"url", "https://example.org"}, {"icon", "big" + std::to_string(i) + ".png"}});
         });
       },
       {"catalogue: the pictures of the bundle gamesetting take 83886656 bytes decoded; the game accepts at most "
        "67108864 in the catalogue"}},
      {"a picture linked from outside the tree",
       [](auto& c, auto&) {
         fs::copy_file(c / "stages/forest/dress/ribbon.png", c.parent_path() / "elsewhere.png");
         fs::remove(c / "stages/forest/dress/ribbon.png");
         // The link leads to a sound picture that would pack without trouble, so it is refused for
         // being a link. The expected text stops before the target, whose path differs from run to
         // run.
         fs::create_symlink(c.parent_path() / "elsewhere.png", c / "stages/forest/dress/ribbon.png");
       },
       {"stages/forest/dress/ribbon.png: is a symbolic link to "}},
      {"a bundle folder linked from outside the tree",
       [](auto& c, auto&) {
         fs::rename(c / "stages/seaside/swimsuit", c.parent_path() / "swimsuit");
         // The same rule one level up: the folder is a link, while the files in it are ordinary
         // ones.
         fs::create_directory_symlink(c.parent_path() / "swimsuit", c / "stages/seaside/swimsuit");
       },
       {"stages/seaside/swimsuit: is a symbolic link to "}},
      {"a catalogue field of the wrong type hides nothing else",
       [](auto& c, auto&) {
         // The version becomes text, which spoils the catalogue's record. The stages must be
         // checked all the same, so the missing stage.json below is still found in the same run.
         EditJson(c / "catalogue/GameSetting.json", [](auto& j) { j["gameStages"][0]["version"] = "2"; });
         fs::remove(c / "stages/seaside/stage.json");
       },
       {"catalogue/GameSetting.json: gameStages[0].version: expected a whole number",
        "stages/seaside/stage.json: missing (it holds the stage's content version)"}},
      {"unknown entry type name",
       [](auto& c, auto&) { EditJson(c / "stages/forest/oldeye/Custom.json", [](auto& j) { j["type"] = "Hat"; }); },
       {"stages/forest/oldeye/Custom.json: type: unknown entry type \"Hat\""}},
      {"flag without its folder",
       [](auto& c, auto&) {
         // The fixture's seaside has this flag off and no subprop folder, so turning it on
         // promises a bundle that cannot be made.
         EditJson(c / "stages/seaside/stagesetting/Stage.json", [](auto& j) { j["propasset"] = true; });
       },
       {"stages/seaside/stagesetting/Stage.json: propasset: is true but the folder stages/seaside/subprop is missing"}},
      {"background item with link layers",
       [](auto& c, auto&) {
         // The layer has both a name and a sprite. It is refused because a background item may not
         // have one at all.
         EditJson(c / "bgasset/Custom.json",
                  [](auto& j) { j["items"][0]["linkLayer"] = {{{"name", "skin"}, {"sprite", "sky.png"}}}; });
       },
       {"bgasset/Custom.json: items[0].linkLayer: background items have no link layers"}},
      {"catalogue stage without a folder", [](auto& c, auto&) { fs::remove_all(c / "stages/seaside"); },
       {"catalogue/GameSetting.json: stage \"seaside\" has no folder stages/seaside"}},
      {"broken JSON",
       [](auto& c, auto&) { std::ofstream(c / "catalogue/Note.json", std::ios::trunc) << "{\"title\": "; },
       {"catalogue/Note.json: JSON syntax error"}},
      {"picture that is not a PNG",
       [](auto& c, auto&) { std::ofstream(c / "stages/seaside/swimsuit/suit.png", std::ios::trunc) << "nope"; },
       {"stages/seaside/swimsuit/suit.png: not a PNG file"}},
      {"picture path leaving its folder",
       [](auto& c, auto&) {
         // No such file is made: the path is refused by its form, and not because the picture is
         // missing.
         EditJson(c / "stages/seaside/stagesetting/Stage.json", [](auto& j) { j["characters"][0]["icon"] = "../x.png"; });
       },
       {"stages/seaside/stagesetting/Stage.json: characters[0].icon: picture \"../x.png\" must be a relative path "
        "ending in .png"}},
      {"version missing", [](auto& c, auto&) { fs::remove(c / "stages/seaside/stage.json"); },
       {"stages/seaside/stage.json: missing (it holds the stage's content version)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets fresh copies in a folder of its own, so one case's damage cannot reach the
    // next.
    testkit::TempDir work;
    fs::copy(FixtureContent(), work / "content", fs::copy_options::recursive);
    // The built-in resources are copied too, because several cases delete or edit records there.
    fs::copy(FixtureResources(), work / "resources", fs::copy_options::recursive);
    c.breakIt(work / "content", work / "resources");
    auto report = Pack(OptionsFor(work / "content", work / "out", work / "resources"));
    EXPECT_FALSE(report.ok());
    // Comes before the loop because that indexes problems by the expected list. An unequal count
    // prints all problems and ends the test, so the cases after it do not run.
    ASSERT_EQ(report.problems.size(), c.expected.size()) << ::testing::PrintToString(report.problems);
    // Each expected line is the problem's start; "(...)" stands for a part
    // that names a folder of this machine, and then the rest is the line's end.
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const std::string& line = report.problems[i];
      const std::string& want = c.expected[i];
      std::size_t gap = want.find("(...)");
      // Without a gap the position is npos and the whole text must be the line's start. A gap at
      // 0, as with Palettes.json, leaves an empty start that matches any line.
      EXPECT_EQ(line.rfind(want.substr(0, gap), 0), 0u) << line;
      // The 5 skips "(...)" itself. For the misspelt colour, the line has to end with the bracket
      // and the question that follow the gap.
      if (gap != std::string::npos) EXPECT_TRUE(line.ends_with(want.substr(gap + 5))) << line;
    }
    EXPECT_FALSE(fs::exists(work / "out")) << "nothing is written while problems remain";
    // A refused tree must not add warnings that merely follow from its problem, such as a folder
    // that only seems unused.
    EXPECT_EQ(report.warnings, kFixtureWarnings) << "no follow-on warnings";
  }
}

// A re-pack takes unchanged SVG pictures from the raster cache; an edited
// picture, a new size or a damaged entry is rasterised again, and the bundles
// are the same bytes either way.
TEST_F(PackTest, UnchangedSvgPicturesComeFromTheRasterCache) {
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  auto options = OptionsFor(dir / "content", dir / "out");
  options.rasterCache = dir / "rasters";
  auto first = Pack(options);
  ASSERT_TRUE(first.ok()) << first.problems.front();
  // The fixture's SVG pictures are Cover.svg, close.svg and skin_btn.svg. The cache folder does
  // not exist yet, so none can come from it.
  EXPECT_EQ(first.rasterised, 3u);
  EXPECT_EQ(first.fromRasterCache, 0u);
  auto packed = AllFiles(dir / "out");

  auto again = Pack(options);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.rasterised, 0u);
  EXPECT_EQ(again.fromRasterCache, 3u);
  // Cached pictures must lead to the same bundles, or this run would rewrite some of them.
  EXPECT_EQ(again.written, 0u);
  EXPECT_EQ(AllFiles(dir / "out"), packed) << "the cached pictures pack to the same bytes";

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The cases run on one content tree and one cache, each on top of the one before. Each spoils a
  // single picture's entry, so the loop always expects one rasterised and two taken from the
  // cache.
  const Case cases[] = {
      {"an edited SVG",
       [&] {
         std::string svg = ReadText(dir / "content/stages/forest/skin/skin_btn.svg");
         // Adds a shape just before the closing tag, so the file changes but stays a valid SVG.
         svg.insert(svg.rfind("</svg>"), "<rect width=\"1\" height=\"1\"/>");
         std::ofstream(dir / "content/stages/forest/skin/skin_btn.svg", std::ios::trunc) << svg;
       }},
      {"a new size for one SVG",
       [&] {
         // The SVG file is untouched here; a cache that looked only at its contents would return
         // the raster of the old size.
         EditJson(dir / "content/catalogue/pictures.json", [](auto& j) { j["pictures"]["close.png"]["width"] = 40; });
       }},
      {"a damaged cache entry",
       [&] {
         for (const auto& e : fs::recursive_directory_iterator(dir / "rasters"))
           if (e.is_regular_file() && e.path().extension() == ".png") {
             auto bytes = ReadBytes(e.path());
             // Half a PNG cannot be decoded. The loop stops after one entry because the check
             // below expects exactly one picture to be made anew.
             fs::resize_file(e.path(), bytes.size() / 2);
             break;
           }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    auto report = Pack(options);
    ASSERT_TRUE(report.ok()) << report.problems.front();
    EXPECT_EQ(report.rasterised, 1u);
    EXPECT_EQ(report.fromRasterCache, 2u);
  }

  // Without a cache every picture is rasterised, and the bytes are the same.
  auto uncached = OptionsFor(dir / "content", dir / "out2");
  // These options name no raster cache, so the edited SVG and the new size are rasterised from
  // scratch and compared with what the cached runs produced.
  auto plain = Pack(uncached);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.rasterised, 3u);
  // (The first output also keeps the content-addressed names of the versions before.)
  auto all = AllFiles(dir / "out");
  // Walks the new output only, since the old one holds more files. A name missing from the old
  // output gives an empty entry in the map and so fails the comparison.
  for (const auto& [name, bytes] : AllFiles(dir / "out2")) EXPECT_EQ(all[name], bytes) << name;
}

// The rasteriser's PNG goes into the bundle as it wrote it, once it decodes
// within the picture limits; anything else is a problem line for that SVG.
TEST_F(PackTest, RasterisedPicturesAreStoredAsTheRasteriserWroteThem) {
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  // A valid PNG with a text chunk our encoder never writes, so a re-encoding shows.
  Image pixels = Image::Make(3, 2);
  pixels.pixels[0] = 200;
  std::vector<std::uint8_t> written = EncodePng(pixels);
  const std::uint8_t text[] = {0, 0, 0, 5, 't', 'E', 'X', 't', 'n', 'o', 't', 'e', 0, 0x2f, 0x98, 0x2b, 0x70};
  // A PNG starts with an 8-byte signature and a header chunk of 25 bytes (length 4, type 4, data
  // 13, checksum 4), so offset 33 is the first place where another chunk may stand.
  written.insert(written.begin() + 33, std::begin(text), std::end(text));
  // Checks the hand-made chunk first; with a faulty one the case for a sound PNG would fail for
  // the wrong reason.
  ASSERT_TRUE(DecodePng(written)) << "the test picture must be a sound PNG";
  std::vector<std::uint8_t> huge = EncodePng(Image::Make(1, 1));
  // The width is stored with its highest byte first at offsets 16 to 19: 0x23 x 256 + 0x28 = 8960
  // + 40 = 9000. The header's checksum is left as it was, yet the expected problem is the size.
  huge[16] = 0, huge[17] = 0, huge[18] = 0x23, huge[19] = 0x28;  // width 9000 in the header

  struct Case {
    const char* what;
    std::vector<std::uint8_t> output;
    int status;
    std::string problem;  // empty: packed
  };
  fs::path program = dir / "fake-rasteriser";
  const Case cases[] = {
      {"a sound PNG", written, 0, ""},
      {"a failed run", written, 3,
       "catalogue/close.svg: " + program.string() + " failed on " + (dir / "content/catalogue/close.svg").string() +
           " (status 3)"},
      {"not a PNG", {'n', 'o'}, 0, "catalogue/close.svg: rasterised picture cannot be read: not a PNG file"},
      {"too wide", huge, 0,
       "catalogue/close.svg: rasterised picture cannot be read: picture size 9000x1 is outside the allowed 8192x8192"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case rewrites this file and the script, under the same two names.
    fs::path output = dir / "raster-output.png";
    {
      // The inner block closes the stream, so the bytes are on disk before the script reads them.
      std::ofstream out(output, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.output.data()), static_cast<std::streamsize>(c.output.size()));
    }
    // The script answers --version with success, as Pack tries that before using a rasteriser. For
    // any other call it ignores the arguments, prints the prepared file and exits with the case's
    // status, so all three SVG pictures get the same result.
    std::ofstream(program, std::ios::trunc) << "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\ncat '" << output.string()
                                            << "'\nexit " << c.status << "\n";
    // A new file is not executable, and Pack has to be able to run it as a program.
    fs::permissions(program, fs::perms::owner_all);
    auto options = OptionsFor(dir / "content", dir / "out");
    options.rsvgConvert = program.string();
    auto report = Pack(options);
    if (!c.problem.empty()) {
      ASSERT_FALSE(report.problems.empty());
      // All three SVG pictures fail with this script; only the first line is compared, and the
      // catalogue's picture comes first.
      EXPECT_EQ(report.problems.front(), c.problem);
      continue;
    }
    ASSERT_TRUE(report.ok()) << report.problems.front();
    EXPECT_EQ(report.rasterised, 3u);
    // Pictures are stored uncompressed in the zip: the file holds them byte for byte.
    auto archive = ReadBytes(dir / "out/gamesetting");
    // Looks for the rasteriser's bytes as one unbroken run in the bundle. A picture decoded and
    // encoded again would have lost the text chunk and would not be found.
    EXPECT_NE(std::search(archive.begin(), archive.end(), written.begin(), written.end()), archive.end());
  }

  // A rasteriser that cannot run at all, or answers nothing sound: one line
  // for the whole tree, not one per SVG picture.
  fs::path broken = dir / "broken-rasteriser";
  // Fails for every call, --version included, so it is found unusable before any picture is tried.
  std::ofstream(broken, std::ios::trunc) << "#!/bin/sh\nexit 127\n";
  fs::permissions(broken, fs::perms::owner_all);
  // Only a name: no file is made there, so starting it fails in the system itself.
  const fs::path missing = dir / "no-such-rasteriser";
  const std::pair<fs::path, std::string> programs[] = {
      {missing, "cannot run " + missing.string() + ": No such file or directory"},
      {broken, broken.string() + " --version failed (status 127)"}};
  for (const auto& [rasteriser, why] : programs) {
    auto options = OptionsFor(dir / "content", dir / "out-none");
    options.rsvgConvert = rasteriser.string();
    auto report = Pack(options);
    // Three pictures need the rasteriser, but the single line gives their number instead of
    // repeating the fault for each.
    ASSERT_EQ(report.problems.size(), 1u) << ::testing::PrintToString(report.problems);
    EXPECT_EQ(report.problems[0], rasteriser.string() + ": the SVG rasteriser cannot be used: " + why +
                                      "; 3 SVG pictures need it (install librsvg2-bin, or name it with --rsvg-convert)");
  }
}

TEST_F(PackTest, UnusedFoldersAreWarnedAboutNotPacked) {
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  // Two kinds of leftover: a folder no entry of a listed stage uses, and a whole stage the
  // catalogue does not list.
  fs::create_directories(dir / "content/stages/forest/leftover");
  fs::create_directories(dir / "content/stages/attic/cover");
  auto report = Pack(OptionsFor(dir / "content", dir / "out"));
  // Warnings do not refuse the tree; the rest of it is packed.
  ASSERT_TRUE(report.ok());
  auto expected = kFixtureWarnings;
  // The order counts, since whole vectors are compared: the fixture's own warning, then the folder
  // inside a stage, then the unlisted stage.
  expected.push_back("stages/forest/leftover: not used by the stage; not packed");
  expected.push_back("stages/attic: not in the catalogue; not packed");
  EXPECT_EQ(report.warnings, expected);
}

// A type number the game has no control for is packed as it is, with a
// warning: the game shows the entry's tab and gives it no control.
TEST_F(PackTest, EntryTypeOutsideTheTableIsPackedWithAWarning) {
  fs::copy(FixtureContent(), dir / "content", fs::copy_options::recursive);
  // A number is let through, while an unknown name such as "Hat" is refused in the cases above,
  // because a name without a number cannot be stored.
  EditJson(dir / "content/stages/forest/oldeye/Custom.json", [](auto& j) { j["type"] = 9; });
  auto out = dir / "out";
  auto report = Pack(OptionsFor(dir / "content", out));
  ASSERT_TRUE(report.ok()) << report.problems.front();
  // The type's warning comes ahead of the fixture's own one here, and the comparison depends on
  // that order.
  EXPECT_EQ(report.warnings, (std::vector<std::string>{"stages/forest/oldeye/Custom.json: type 9 is no entry type of "
                                                       "this game; entry \"OldEye\" gets no control",
                                                       kFixtureWarnings[0]}));
  auto custom = OpenBundle(out, "forest/forest_oldeye")->LoadRecord<CustomItem>("Custom");
  ASSERT_TRUE(custom) << custom.error();
  // No enumerator has this value, so it is compared as a plain number: it must come back as 9 and
  // not be replaced by a known type.
  EXPECT_EQ(static_cast<int>((*custom)->type), 9);
}

TEST_F(PackTest, DestroyingAnUnloadedStageBundleNullsItsRecords) {
  auto out = dir / "server";
  ASSERT_TRUE(Pack(OptionsFor(FixtureContent(), out)).ok());
  auto keep = OpenBundle(out, "forest/forest_dress");
  auto kept = keep->LoadRecord<CustomItem>("Custom").value();
  // False closes the bundle but leaves what was loaded from it alive, so the record and even a
  // picture deep inside it stay usable.
  keep->Unload(false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->items[0].colorLayers[1].paintGuide->name, "guide");

  // Opens the same file a second time and gets objects of its own; the record kept above comes
  // from the first load.
  auto gone = OpenBundle(out, "forest/forest_dress");
  auto destroyed = gone->LoadRecord<CustomItem>("Custom").value();
  // Copied out before the unload, since the record can no longer be followed afterwards.
  SpriteRef sprite = destroyed->items[0].lineLayer.sprite;
  // True destroys the loaded objects as well. References still held to them then test as false
  // instead of pointing at freed memory.
  gone->Unload(true);
  EXPECT_FALSE(destroyed);
  EXPECT_FALSE(sprite);
  EXPECT_TRUE(kept) << "another load of the same bundle is unaffected";
}

}  // namespace
}  // namespace plumora::pack
