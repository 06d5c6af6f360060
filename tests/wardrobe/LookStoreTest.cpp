// The look's one writer on the real play scene: every player action is one
// undo step that Undo and Redo take back and forth exactly (the saved keys as
// they reach the disk, and every drawn layer), and what the player made
// reaches the disk soon after each change.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tests/wardrobe/StageWorld.h"
#include "wardrobe/look/LookDice.h"
#include "wardrobe/look/LookStore.h"

namespace plumora::testkit {
namespace {

constexpr std::size_t kBody = 0, kHead = 1, kClothes = 2;
constexpr std::size_t kSkinEntry = 0, kEyesEntry = 1, kOddEyeTab = 2, kHairEntry = 0, kDressEntry = 0, kTopEntry = 1;

// The stage's keys as the preferences file holds them.
std::map<std::string, std::string> KeysOnDisk(StageWorld& w) {
  std::ifstream in(w.prefs().File());
  std::map<std::string, std::string> keys;
  if (!in) return keys;
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object()) return keys;
  for (auto& [key, value] : doc.items())
    if (key.rfind("forest_", 0) == 0) keys[key] = value.dump();
  return keys;
}

std::map<std::string, std::string> SavedKeys(StageWorld& w) {
  w.prefs().Save();
  return KeysOnDisk(w);
}

// Every drawn layer of the world: where it hangs, whether it shows, its
// picture and its base tone.
std::string Picture(StageWorld& w) {
  std::vector<std::string> lines;
  std::function<void(Object*, const std::string&)> walk = [&](Object* o, const std::string& path) {
    if (o->destroyPending()) return;
    std::string here = path + "/" + o->name();
    if (auto* r = o->GetComponent<SpriteRenderer>()) {
      std::ostringstream line;
      line << here << (r->enabled ? " on " : " off ") << r->sprite.get() << " " << StageWorld::Base(r->material);
      lines.push_back(line.str());
    }
    for (Object* c : o->Children()) walk(c, here);
  };
  for (Object* root : w.net.world().Roots()) walk(root, "");
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (auto& l : lines) all += l + "\n";
  return all;
}

bool Enabled(StageWorld& w, const std::string& button) {
  Object* o = w.Find(button);
  return o && o->GetComponent<Button>()->interactable;
}

struct Shot {
  std::map<std::string, std::string> keys;
  std::string picture;
};
Shot Take(StageWorld& w) { return {SavedKeys(w), Picture(w)}; }

TEST(LookStoreTest, EveryPlayerActionIsOneStepThatUndoAndRedoTakeBackExactly) {
  StageWorld w;
  w.FirstVisit();
  EXPECT_FALSE(Enabled(w, "Undo")) << "nothing to undo after the build";
  EXPECT_FALSE(Enabled(w, "Redo"));

  struct Action {
    std::string name;
    std::function<void()> run;
    std::function<void()> prepare = nullptr;  // steps of their own, before the one looked at
  };
  const std::vector<Action> actions = {
      {"wear an item", [&] { w.OpenEntry(kClothes, kTopEntry); w.TapItem(1); }},
      {"paint a colour layer", [&] { w.Paint(0, "Rose", 3); }},
      {"paint a linked colour", [&] { w.OpenEntry(kBody, kSkinEntry); w.TapItem(2); }},
      {"wear a removable item", [&] { w.OpenEntry(kHead, kHairEntry); w.TapItem(0); }},
      {"take it off", [&] { w.Tap("TakeOff"); w.Settle(); }},
      {"odd eyes", [&] { w.OpenEntry(kBody, kOddEyeTab); w.TapItem(0); }},
      {"random colours", [&] { w.TapRandom(); },
       // A colour the dice never draws, so that it surely changes.
       [&] { w.OpenEntry(kClothes, kTopEntry); w.TapItem(0); w.Paint(0, "White", 1); w.Tap("Dress"); w.Settle(); }},
      {"reset", [&] {
         w.Tap("Reset");
         w.Settle();
         ASSERT_TRUE(w.ResetAsked());
         w.Tap("Yes");
         ASSERT_TRUE(w.net.RunUntil([&] { return !ResetStage::instance->busy() && w.Uncovered(); }));
         w.Settle();
       }},
  };
  for (const Action& a : actions) {
    SCOPED_TRACE(a.name);
    if (a.prepare) a.prepare();
    Shot before = Take(w);
    a.run();
    Shot after = Take(w);
    ASSERT_NE(after.keys, before.keys) << "the action changed nothing saved";
    EXPECT_TRUE(Enabled(w, "Undo"));
    EXPECT_FALSE(Enabled(w, "Redo")) << "a new action leaves nothing to redo";

    w.Tap("Undo");
    w.Settle();
    Shot undone = Take(w);
    EXPECT_EQ(undone.keys, before.keys);
    EXPECT_EQ(undone.picture, before.picture);
    EXPECT_TRUE(Enabled(w, "Redo"));

    w.Tap("Redo");
    w.Settle();
    Shot redone = Take(w);
    EXPECT_EQ(redone.keys, after.keys);
    EXPECT_EQ(redone.picture, after.picture);
    EXPECT_FALSE(Enabled(w, "Redo"));
  }

  // A new action after an undo drops what could have been redone.
  w.Tap("Undo");
  w.Settle();
  ASSERT_TRUE(Enabled(w, "Redo"));
  w.OpenEntry(kClothes, kTopEntry);
  w.TapItem(2);
  EXPECT_FALSE(Enabled(w, "Redo"));
}

TEST(LookStoreTest, AHundredPaintsAreUndoneOneByOneBackToTheStart) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kTopEntry);
  const auto start = SavedKeys(w);
  const std::string startPicture = Picture(w);
  w.TapSlot(0);
  w.TapPalette("Rose");
  std::vector<std::string> seen;
  for (int i = 0; i < 110; ++i) {
    w.TapColor(static_cast<std::size_t>(i % 2 ? 1 : 2));
    seen.push_back(w.Saved("forest_Top_colors"));
  }
  for (int i = 109; i > 0; --i) {
    ASSERT_TRUE(Enabled(w, "Undo")) << i;
    w.Tap("Undo");
    w.net.headless().Step();
    ASSERT_EQ(w.Saved("forest_Top_colors"), seen[static_cast<std::size_t>(i - 1)]) << i;
  }
  w.Tap("Undo");
  w.Settle();
  EXPECT_EQ(SavedKeys(w), start);
  EXPECT_EQ(Picture(w), startPicture);
  EXPECT_FALSE(Enabled(w, "Undo"));
  EXPECT_TRUE(w.colors().paintSlotBox->selectedTab.get()) << "colour mode stays with its slot open";
}

TEST(LookStoreTest, AChangeReachesTheDiskWithinASecondAndLosingFocusSavesAtOnce) {
  StageWorld w;
  w.FirstVisit();
  w.net.RunFor(0.5);
  ASSERT_FALSE(KeysOnDisk(w).empty()) << "what the build wrote is saved too";
  w.OpenEntry(kClothes, kTopEntry);
  // Seconds of game time, whatever the machine's speed.
  auto play = [&](double seconds) {
    for (double t = 0; t < seconds; t += w.net.headless().delta()) w.net.headless().Step();
  };
  w.TapItem(1);
  play(0.5);
  EXPECT_EQ(KeysOnDisk(w)["forest_Top_selected"], "\"tee\"") << "one write per burst, not one per tap";
  w.TapItem(2);
  play(0.6);
  EXPECT_EQ(KeysOnDisk(w)["forest_Top_selected"], "\"plain\"");

  w.TapItem(1);
  w.net.world().SendFocus(false);
  EXPECT_EQ(KeysOnDisk(w)["forest_Top_selected"], "\"tank\"") << "losing focus saves at once";
}

// Saved names that a control must not keep as they are.
TEST(LookStoreTest, NamesThatCannotStandAreRepairedWhenTheStageIsBuilt) {
  struct Case {
    const char* what;
    bool dressDefault;  // the removable "Dress" gets a default item
    std::function<void(Preferences&)> saved;
    std::string top, dress;  // worn and saved afterwards
  };
  const std::vector<Case> cases = {
      {"an empty name where something is always worn", false,
       [](Preferences& p) { p.SetString("forest_Top_selected", ""); }, "tee", ""},
      {"a number where a name belongs", false, [](Preferences& p) { p.SetInt("forest_Top_selected", 5); }, "tee", ""},
      {"a removable category's default is not put on for a name that is gone", true,
       [](Preferences& p) { p.SetString("forest_Dress_selected", "gone"); }, "tee", ""},
      {"nor when nothing is saved", true, [](Preferences&) {}, "tee", ""},
      {"an empty name there stays the player's choice", true,
       [](Preferences& p) { p.SetString("forest_Dress_selected", ""); }, "tee", ""},
      {"a listed name is kept", true, [](Preferences& p) { p.SetString("forest_Dress_selected", "summer"); }, "tee",
       "summer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StageWorld w;
    if (c.dressDefault) {
      auto tree = w.net.CopyFixture("with-default");
      auto file = tree / "stages/forest/dress/Custom.json";
      std::ifstream in(file);
      nlohmann::json doc = nlohmann::json::parse(in);
      in.close();
      doc["defaultItem"] = doc["items"][0];
      std::ofstream(file, std::ios::trunc) << doc.dump();
      w.net.Repack(tree);
    }
    w.prefs().SetInt("plumora4", 0);  // an install that has run before: nothing is wiped
    c.saved(w.prefs());
    w.Launch();
    w.Enter();
    if (w.Control<ItemControl>("Top")) {
      ASSERT_TRUE(w.Item("Top").selected);
      EXPECT_EQ(w.Item("Top").selected->name, c.top);
      EXPECT_EQ(w.Saved("forest_Top_selected"), c.top);
      EXPECT_TRUE(w.prefs().HoldsString("forest_Top_selected"));
    }
    ItemControl& dress = w.Item("Dress");
    EXPECT_EQ(dress.selected ? dress.selected->name : "", c.dress);
    EXPECT_EQ(w.Saved("forest_Dress_selected"), c.dress);
  }
}

TEST(LookStoreTest, EachCategoryShowsOnlyItsOwnPartAndItsOwnMenu) {
  StageWorld w;
  w.FirstVisit();
  // Take-off leaves the other categories alone.
  w.OpenEntry(kClothes, kDressEntry);
  w.TapItem(0);
  w.OpenEntry(kHead, kHairEntry);
  w.TapItem(0);
  w.Tap("TakeOff");
  w.Settle();
  EXPECT_FALSE(w.Item("Hair").selected);
  ASSERT_TRUE(w.Item("Dress").selected) << "the dress stays on";
  EXPECT_EQ(w.Saved("forest_Dress_selected"), "summer");
  EXPECT_NE(w.Layer("Dress", "cloth"), nullptr);

  // A link layer named in mixed case ("Hair") follows the linked colour "hair".
  w.TapItem(0);
  w.Settle();
  SpriteRenderer* hair = w.Layer("Hair", "Hair");
  ASSERT_NE(hair, nullptr);
  w.Paint(0, "Rose", 2);
  EXPECT_EQ(w.Saved("forest_Girl_hair"), "Rose+2");
  EXPECT_EQ(StageWorld::Base(hair->material), StageWorld::Base(w.colors().GetColor("Rose+2")));

  // The dice: shown for a category with colour layers, hidden on the eyes,
  // also when they are reached straight from another entry.
  w.OpenEntry(kClothes, kTopEntry);
  EXPECT_TRUE(w.Find("RandomColor"));
  w.OpenEntry(kBody, kEyesEntry);
  EXPECT_FALSE(w.Find("RandomColor"));

  // Switching characters hides the first one's menu.
  CharacterMenu* girl = w.Menu("Girl");
  w.TapCharacter(1);
  EXPECT_FALSE(girl->categoryPanel->GetBool("Active"));
  EXPECT_FALSE(girl->customMenuPanel->GetBool("Active"));
  CharacterMenu* cat = w.stage().characterMenu.get();
  ASSERT_NE(cat, girl);
  EXPECT_TRUE(cat->categoryPanel->GetBool("Active"));
}

TEST(LookStoreTest, TheDiceInDressingModeRelistsTheItemsInTheirNewColours) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kTopEntry);
  ASSERT_FALSE(w.stage().isColorMode);
  auto pictureOfTee = [&] {
    // The tee's button: silhouette, outline, then its two colour layers.
    std::vector<std::string> bases;
    for (UiImage* image : w.ItemButtons().at(0)->object().GetComponentsInChildren<UiImage>())
      bases.push_back(StageWorld::Base(image->material));
    return bases;
  };
  const auto before = pictureOfTee();
  std::string colors = w.Saved("forest_Top_colors");
  for (int tries = 0; tries < 20 && w.Saved("forest_Top_colors") == colors; ++tries) w.TapRandom();
  ASSERT_NE(w.Saved("forest_Top_colors"), colors);
  const auto after = pictureOfTee();
  EXPECT_NE(after, before) << "the button shows the new colours";
  const auto worn = w.Item("Top").selectedColors();
  EXPECT_NE(std::find(after.begin(), after.end(), StageWorld::Base(w.colors().GetColor(worn[0]))), after.end());
}

TEST(LookStoreTest, EnteringShowsTheOpenCategoryChosenAndSkinSwatchesInTheirColour) {
  StageWorld w;
  w.FirstVisit();
  TabBtn* first = w.stage().characterMenu->categoryBox->tabButtons.front().get();
  EXPECT_EQ(first->object().GetComponent<Animator>()->lastPlayed(), "Selected") << "the open category's tab looks chosen";
  // A skin swatch shows the base tone the body takes.
  w.OpenEntry(kBody, kSkinEntry);
  w.TapItem(3);
  UiImage* swatch = w.ItemButtons().at(3)->object().GetComponent<ImgBtn>()->img.get();
  ASSERT_NE(swatch, nullptr);
  for (const char* tone : {"_BaseColor", "_ShadeColor", "_DarkColor", "_LightColor"})
    EXPECT_EQ(swatch->material->GetColor(tone), w.colors().GetColor("Skin+3")->GetColor("_BaseColor")) << tone;
}

TEST(LookStoreTest, TheResetRepaintsTheBodyInTheResetSkinColour) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kBody, kSkinEntry);
  w.TapItem(4);
  ASSERT_EQ(w.Saved("forest_Girl_skin"), "Skin+4");
  w.Leave();
  w.Enter(true);
  std::string skin = w.Saved("forest_Girl_skin");
  EXPECT_NE(skin, "Skin+4");
  SpriteRenderer* body = w.Layer("Skin", "skin");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(StageWorld::Base(body->material), StageWorld::Base(w.colors().GetColor(skin)));
  // The pointer is back as soon as the reset's cover is gone.
  w.TapCharacter(1);
  EXPECT_NE(w.stage().characterMenu.get(), w.Menu("Girl"));
}

}  // namespace
}  // namespace plumora::testkit

namespace plumora::testkit {
namespace {

// The bundles the content store holds open, but the shared catalogue.
std::vector<std::string> Loaded() {
  std::vector<std::string> names;
  for (const auto& [name, config] : DataStorage::Instance->m_configs)
    if (config.HasBundle() && name != "gamesetting") names.push_back(name);
  return names;
}

TEST(LookStoreTest, NoBundleStaysOpenLongerThanItsListIsShown) {
  StageWorld w;
  w.FirstVisit();
  EXPECT_EQ(Loaded(), std::vector<std::string>{}) << "after the build";

  // The background menu's slot: the shared bundle and the stage's own one
  // while its list is shown, neither once another slot's tab is chosen.
  w.TapCharacter(w.stage().characterGroup->tabButtons.size() - 1);
  w.OpenEntry(0, 0);
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"bgasset", "forest_subbg"}));
  w.OpenEntry(0, 1);
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"forest_subprop", "propasset"}));

  // Hiding a menu lets go of what its shown entry held.
  w.TapCharacter(0);
  w.OpenEntry(kClothes, kTopEntry);
  EXPECT_EQ(Loaded(), std::vector<std::string>{"forest_top"});
  w.TapCharacter(1);
  for (const std::string& name : Loaded()) EXPECT_NE(name, "forest_top");
  w.OpenEntry(0, 0);

  w.Leave();
  EXPECT_EQ(Loaded(), std::vector<std::string>{}) << "after leaving";
  w.Enter(false);
  EXPECT_EQ(Loaded(), std::vector<std::string>{}) << "after the build of a cached visit";
  w.Leave();
  EXPECT_EQ(Loaded(), std::vector<std::string>{}) << "after leaving a cached visit";
}

}  // namespace
}  // namespace plumora::testkit

namespace plumora::testkit {
namespace {

// What a shuffle of the girl decides: her categories and the linked colours it paints.
std::map<std::string, std::string> GirlsShuffledKeys(StageWorld& w) {
  std::map<std::string, std::string> out;
  for (auto& [key, value] : SavedKeys(w))
    for (const char* part : {"forest_Dress_", "forest_Top_", "forest_Hair_", "forest_Brow_", "forest_Eyes_",
                             "forest_Girl_hair", "forest_Girl_eyebrow", "forest_Girl_eyeball",
                             "forest_Girl_subeyeball", "forest_Girl_skin"})
      if (key.rfind(part, 0) == 0 && key.find("oddEye") == std::string::npos) out[key] = value;
  return out;
}

void ShuffleWith(StageWorld& w, std::uint64_t seed, bool settle = true) {
  LookDice::SetFirstSeed(seed);
  w.Tap("Shuffle");
  if (settle)
    w.Settle();
  else
    w.net.headless().Step();
}

TEST(LookStoreTest, TheSameSeedGivesTheSameLookAndAShuffleIsOneStep) {
  std::map<std::string, std::string> first;
  {
    StageWorld w;
    w.FirstVisit();
    const auto before = SavedKeys(w);
    ShuffleWith(w, 42);
    first = GirlsShuffledKeys(w);
    EXPECT_NE(SavedKeys(w), before);
    EXPECT_TRUE(w.net.log().Contains("Shuffle Girl with seed 42"));
    w.Tap("Undo");
    w.Settle();
    EXPECT_EQ(SavedKeys(w), before) << "one undo takes the whole shuffle back";
    ShuffleWith(w, 42);
    EXPECT_EQ(GirlsShuffledKeys(w), first);
    ShuffleWith(w, 43);
    EXPECT_NE(GirlsShuffledKeys(w), first);
  }
  // Another install, other colours to start from: the same seed, the same girl.
  StageWorld w;
  w.FirstVisit();
  ShuffleWith(w, 42);
  EXPECT_EQ(GirlsShuffledKeys(w), first);
}

TEST(LookStoreTest, ALockedCategoryKeepsItsItemAndColoursThroughFiftyShuffles) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kTopEntry);
  w.TapItem(1);
  w.Paint(0, "White", 1);  // never drawn at random
  w.OpenEntry(kClothes, kTopEntry);
  w.Tap("Lock");
  w.Settle();
  ASSERT_TRUE(w.Find("Locked")) << "the toggle shows the lock";
  Object* tab = w.net.world().FindActive("Girl.Clothes.Top");
  ASSERT_NE(tab, nullptr);
  ASSERT_NE(tab->Find("LockMark"), nullptr);
  EXPECT_TRUE(tab->Find("LockMark")->activeSelf()) << "the entry tab shows a small lock";

  std::set<std::string> dresses, hair;
  for (std::uint64_t seed = 100; seed < 150; ++seed) {
    ShuffleWith(w, seed, false);
    ASSERT_EQ(w.Saved("forest_Top_selected"), "tank") << seed;
    ASSERT_EQ(w.Saved("forest_Top_colors"), "White+1") << seed;
    dresses.insert(w.Saved("forest_Dress_selected"));
    hair.insert(w.Saved("forest_Girl_hair"));
  }
  EXPECT_EQ(dresses, (std::set<std::string>{"", "summer"})) << "a removable category may come out empty";
  EXPECT_GT(hair.size(), 2u);

  w.OpenEntry(kClothes, kTopEntry);
  w.Tap("Lock");
  w.Settle();
  EXPECT_FALSE(tab->Find("LockMark")->activeSelf());
  ShuffleWith(w, 7);
  EXPECT_NE(w.Saved("forest_Top_colors"), "White+1") << "unlocked, it shuffles again";
}

}  // namespace
}  // namespace plumora::testkit
