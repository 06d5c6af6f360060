// Dressing and colouring on the real play scene, driven by presses: the item
// box, paint slots, palette buttons and colour buttons of the fixture stage.

#include <gtest/gtest.h>

#include <set>

#include "tests/wardrobe/StageWorld.h"

namespace plumora::testkit {
namespace {

// Categories and entries of the girl's menu in the fixture.
constexpr std::size_t kBody = 0, kHead = 1, kClothes = 2;
constexpr std::size_t kSkinEntry = 0, kHairEntry = 0, kDressEntry = 0, kTopEntry = 1;

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (!list.empty()) {
    std::size_t comma = list.find(',', start);
    out.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// What random colours of the fixture may be: the palettes of the buttons but
// the last ("Rose", "hair"; never "White"), and never a palette's last colour.
bool Drawable(const std::string& id) {
  static const std::set<std::string> allowed = {"Rose+0", "Rose+1", "Rose+2", "hair+0", "hair+1"};
  return allowed.count(id) > 0;
}

TEST(DressingTest, AFirstVisitWearsTheDefaultsInRandomColoursAndSavesThem) {
  StageWorld w;
  w.FirstVisit();

  EXPECT_EQ(w.Saved("forest_Top_selected"), "tee");
  auto colors = Split(w.Saved("forest_Top_colors"));
  ASSERT_EQ(colors.size(), 2u);
  for (auto& c : colors) EXPECT_TRUE(Drawable(c)) << c;
  EXPECT_EQ(w.Item("Top").selectedColors(), colors);
  // Each colour layer is drawn in its own colour.
  for (std::size_t i = 0; i < 2; ++i) {
    SpriteRenderer* layer = w.Layer("Top", i == 0 ? "cloth" : "collar");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(StageWorld::Base(layer->material), StageWorld::Base(w.colors().GetColor(colors[i])));
  }
  // A non-removable category without colour layers still saves its selection.
  EXPECT_EQ(w.Saved("forest_Brow_selected"), "thin");
  EXPECT_EQ(w.Saved("forest_Brow_colors"), "");
  // Removable categories start empty; only their selection is written.
  for (const char* title : {"Dress", "Hair"}) {
    EXPECT_TRUE(w.prefs().HasKey(std::string("forest_") + title + "_selected")) << title;
    EXPECT_EQ(w.Saved(std::string("forest_") + title + "_selected"), "") << title;
    EXPECT_FALSE(w.prefs().HasKey(std::string("forest_") + title + "_colors")) << title;
  }
  EXPECT_EQ(w.Layer("Dress", "cloth"), nullptr);

  // Linked colours: a valid default is taken, an empty one drawn at random,
  // one that names no colour ("eye+0") treated like an empty one.
  EXPECT_EQ(w.Saved("forest_Girl_hair"), "hair+2");
  EXPECT_TRUE(Drawable(w.Saved("forest_Girl_skin"))) << w.Saved("forest_Girl_skin");
  EXPECT_TRUE(Drawable(w.Saved("forest_Girl_eyeball"))) << w.Saved("forest_Girl_eyeball");
  EXPECT_TRUE(Drawable(w.Saved("forest_Cat_skin")));

  // Depth: the category's place in the sorting list plus the layer's own z.
  EXPECT_FLOAT_EQ(w.Layer("Top", "cloth")->object().Position().z, 4.01f);
  EXPECT_FLOAT_EQ(w.Layer("Top", "collar")->object().Position().z, 4.02f);
  EXPECT_FLOAT_EQ(w.Layer("Skin", "skin")->object().Position().z, 5.01f);
}

TEST(DressingTest, ALaterVisitRestoresTheItemAndItsColoursExactly) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kTopEntry);
  w.TapItem(1);  // tank
  w.Paint(0, "Rose", 1);
  ASSERT_EQ(w.Saved("forest_Top_colors"), "Rose+1");
  std::string skin = w.Saved("forest_Girl_skin");
  w.Leave();

  w.Enter(false);
  EXPECT_EQ(w.Saved("forest_Top_selected"), "tank");
  EXPECT_EQ(w.Item("Top").selected->name, "tank");
  EXPECT_EQ(w.Item("Top").selectedColors(), std::vector<std::string>{"Rose+1"});
  EXPECT_EQ(StageWorld::Base(w.Layer("Top", "cloth")->material), "#ff4040");
  EXPECT_EQ(w.Layer("Top", "collar"), nullptr);
  EXPECT_EQ(w.Link("skin").currentColor, skin);
}

TEST(DressingTest, SavedValuesThatNameNothingAreRepairedAndWrittenBack) {
  struct Case {
    std::string selected, colors;
    std::string wornName;
    std::vector<std::string> kept;  // "" marks an entry drawn at random
  };
  const std::vector<Case> cases = {
      {"tee", "Rose+1,Nope+0", "tee", {"Rose+1", ""}},
      {"tee", "Rose+4,hair+1", "tee", {"", "hair+1"}},           // index past the palette
      {"tee", "hair+0,Rose+2,Rose+1", "tee", {"hair+0", "Rose+2"}}, // extra entries dropped
      {"tee", "Rose+x", "tee", {"", ""}},                         // one piece, not a colour
      {"gone", "White+1,Rose+0", "tee", {"White+1", "Rose+0"}},   // unknown item: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected + " / " + c.colors);
    StageWorld w;
    w.prefs().SetInt("plumora4", 0);  // an install that has run before: nothing is wiped
    w.prefs().SetString("forest_Top_selected", c.selected);
    w.prefs().SetString("forest_Top_colors", c.colors);
    w.prefs().SetString("forest_Girl_skin", "Skin+7");
    w.prefs().SetString("forest_Girl_hair", "Gone+1");
    w.Launch();
    w.Enter();

    EXPECT_EQ(w.Saved("forest_Top_selected"), c.wornName);
    auto saved = Split(w.Saved("forest_Top_colors"));
    ASSERT_EQ(saved.size(), c.kept.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (c.kept[i].empty())
        EXPECT_TRUE(Drawable(saved[i])) << saved[i];
      else
        EXPECT_EQ(saved[i], c.kept[i]);
    }
    EXPECT_EQ(w.Item("Top").selectedColors(), saved);
    // A linked colour falls back to its default, or a random one without.
    EXPECT_EQ(w.Saved("forest_Girl_hair"), "hair+2");
    EXPECT_TRUE(Drawable(w.Saved("forest_Girl_skin"))) << w.Saved("forest_Girl_skin");
  }
}

TEST(DressingTest, AnItemKeepsItsColoursWhileThePlayerSwitchesItems) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kTopEntry);
  ASSERT_EQ(w.ItemButtons().size(), 3u);
  // The worn item's button is the selected one.
  EXPECT_EQ(w.stage().itemBox->selectedTab.get(), w.ItemButtons()[0]);
  auto tee = w.Item("Top").selectedColors();

  w.TapItem(1);
  EXPECT_EQ(w.Saved("forest_Top_selected"), "tank");
  auto tank = w.Item("Top").selectedColors();
  ASSERT_EQ(tank.size(), 1u);
  EXPECT_EQ(w.Saved("forest_Top_colors"), tank[0]);
  EXPECT_EQ(w.Layer("Top", "collar"), nullptr);

  w.TapItem(0);
  EXPECT_EQ(w.Item("Top").selectedColors(), tee);
  EXPECT_EQ(Split(w.Saved("forest_Top_colors")), tee);
  w.TapItem(1);
  EXPECT_EQ(w.Item("Top").selectedColors(), tank);

  // "plain" has neither outline nor colour layers: the outline is off and
  // the random-colour button hidden.
  w.TapItem(2);
  EXPECT_FALSE(w.Layer("Top", "line")->enabled);
  EXPECT_FALSE(w.Find("RandomColor"));
  EXPECT_EQ(w.Saved("forest_Top_colors"), "");
}

// The pictures of an item button from back to front: sprite name and base tone.
std::vector<std::pair<std::string, std::string>> Pictures(TabBtn* button) {
  std::vector<std::pair<std::string, std::string>> out;
  UiImage* original = button->object().GetComponent<ImgBtn>()->img.get();
  for (Object* child : button->object().Children())
    if (auto* image = child->GetComponent<UiImage>(); image && image != original && image->sprite)
      out.emplace_back(image->sprite->name, StageWorld::Base(image->material));
  return out;
}

TEST(DressingTest, ItemButtonsShowEachItemInItsColoursWithTheSilhouetteBehindOrInFront) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kBody, kSkinEntry);
  w.TapItem(4);  // Skin+4: #8080ff
  w.OpenEntry(kClothes, kTopEntry);
  auto tee = w.Item("Top").selectedColors();
  auto base = [&](const std::string& id) { return StageWorld::Base(w.colors().GetColor(id)); };
  // Top lies over its silhouettes: the silhouette furthest back, then the
  // link layer, the colour layers (the last one further back), the outline.
  using Pics = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Pictures(w.ItemButtons()[0]),
            (Pics{{"guide", ""}, {"arm", "#8080ff"}, {"tone", base(tee[1])}, {"tone", base(tee[0])}, {"line", ""}}));
  // An item listed for the first time gets its colours here, and keeps them when worn.
  auto tankButton = Pictures(w.ItemButtons()[1]);
  w.TapItem(1);
  auto tank = w.Item("Top").selectedColors();
  EXPECT_EQ(tankButton, (Pics{{"arm", "#8080ff"}, {"arm", "#8080ff"}, {"tone", base(tank[0])}, {"line", ""}}));

  // The dress lies under its silhouette, which is therefore in front.
  w.OpenEntry(kClothes, kDressEntry);
  auto dress = Pictures(w.ItemButtons()[0]);
  ASSERT_EQ(dress.size(), 5u);
  EXPECT_EQ(dress.front().first, "ribbon");
  EXPECT_EQ(dress.back(), (std::pair<std::string, std::string>{"dress_line", ""}));
  EXPECT_NE(dress[1].second, "");  // a colour layer in its colour
}

TEST(DressingTest, PaintingTheSkinRecoloursEveryFollowingLayerOfThatCharacterOnly) {
  StageWorld w;
  w.FirstVisit();
  MaterialRef catFur = w.Layer("CatSkin", "skin", "Cat")->material;
  std::string catSkin = w.Saved("forest_Cat_skin");

  w.OpenEntry(kBody, kSkinEntry);
  auto buttons = w.ItemButtons();
  ASSERT_EQ(buttons.size(), 5u);  // every colour of "Skin", though it has no button
  EXPECT_FALSE(w.stage().removeBtn->object().activeSelf());
  EXPECT_FALSE(w.Find("RandomColor"));
  w.TapItem(3);

  EXPECT_EQ(w.Saved("forest_Girl_skin"), "Skin+3");
  SpriteRenderer* body = w.Layer("Skin", "skin");
  SpriteRenderer* arm = w.Layer("Top", "skin");
  EXPECT_EQ(StageWorld::Base(body->material), "#6060ff");
  EXPECT_EQ(body->material, arm->material);  // one material for the whole linked colour
  EXPECT_EQ(w.Layer("CatSkin", "skin", "Cat")->material, catFur);
  EXPECT_EQ(w.Saved("forest_Cat_skin"), catSkin);
  // One paint slot is left, showing the new colour.
  EXPECT_EQ(w.SlotColors(), std::vector<std::string>{"Skin+3"});

  // The button of the current skin colour is shown selected when the list is made again.
  w.OpenEntry(kClothes, kTopEntry);
  w.OpenEntry(kBody, kSkinEntry);
  EXPECT_EQ(w.stage().itemBox->selectedTab.get(), w.ItemButtons()[3]);
}

TEST(DressingTest, ALayerAddedAfterAPaintShowsTheCurrentColourAndATakenOffOneNoLongerFollows) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kBody, kSkinEntry);
  w.TapItem(1);
  Handle<SpriteRenderer> teeArm(w.Layer("Top", "skin"));
  w.OpenEntry(kClothes, kTopEntry);
  w.TapItem(1);  // tank: two arms
  w.net.headless().Step();
  EXPECT_FALSE(teeArm.get());
  int arms = 0;
  for (Object* child : w.Item("Top").object().Children())
    if (child->name() == "skin" && !child->destroyPending()) {
      ++arms;
      EXPECT_EQ(StageWorld::Base(child->GetComponent<SpriteRenderer>()->material), "#2020ff");
    }
  EXPECT_EQ(arms, 2);
  EXPECT_EQ(w.Link("skin").targetPaints.size(), 3u);  // the body and the two arms
}

TEST(DressingTest, PaintSlotsOpenTheirPaletteAndColourButtonsPaintThePart) {
  StageWorld w;
  w.prefs().SetInt("plumora4", 0);
  w.prefs().SetString("forest_Top_selected", "tee");
  w.prefs().SetString("forest_Top_colors", "Rose+2,hair+1");
  w.Launch();
  w.Enter();
  w.OpenEntry(kClothes, kTopEntry);
  EXPECT_EQ(w.SlotColors(), (std::vector<std::string>{"Rose+2", "hair+1"}));

  w.TapSlot(0);
  EXPECT_TRUE(w.stage().isColorMode);
  auto buttons = w.ColorButtons();
  ASSERT_EQ(buttons.size(), 4u);
  for (std::size_t i = 0; i < buttons.size(); ++i)
    EXPECT_EQ(buttons[i]->object().Find("Number")->GetComponent<Text>()->text, std::to_string(i + 1));
  EXPECT_EQ(w.colors().colorGroup->selectedTab.get(), buttons[2]);
  EXPECT_EQ(StageWorld::Base(buttons[3]->object().GetComponent<ImgBtn>()->img->material), "#400000");

  // Another palette, another colour: only that layer, its slot and the saved list change.
  MaterialRef collar = w.Layer("Top", "collar")->material;
  w.TapPalette("hair");
  ASSERT_EQ(w.ColorButtons().size(), 3u);
  w.TapColor(0);
  EXPECT_EQ(w.Saved("forest_Top_colors"), "hair+0,hair+1");
  EXPECT_EQ(StageWorld::Base(w.Layer("Top", "cloth")->material), "#00ff00");
  EXPECT_EQ(w.Layer("Top", "collar")->material, collar);
  EXPECT_EQ(w.SlotColors(), (std::vector<std::string>{"hair+0", "hair+1"}));
  EXPECT_EQ(StageWorld::Base(w.Slots()[0]->object().GetComponent<PaintSlot>()->colorimg->material), "#00ff00");

  // The character tab leads back to dressing; the list shows the new colours.
  w.TapCharacter(0);
  EXPECT_FALSE(w.stage().isColorMode);
  EXPECT_EQ(w.ItemButtons().size(), 3u);
  EXPECT_EQ(w.SlotColors(), (std::vector<std::string>{"hair+0", "hair+1"}));
}

TEST(DressingTest, ASlotWhosePaletteHasNoButtonKeepsTheOpenPaletteOrOpensWhite) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kBody, kSkinEntry);
  w.TapItem(2);  // Skin+2: "Skin" has no palette button
  w.TapSlot(0);
  EXPECT_TRUE(w.stage().isColorMode);
  EXPECT_EQ(w.colors().btnGroup->selectedTab.get(), w.colors().colorTabs.at("White").get());
  EXPECT_EQ(w.ColorButtons().size(), 2u);

  w.TapPalette("Rose");
  w.TapSlot(0);  // selected again: Rose stays open and is made anew
  EXPECT_EQ(w.colors().btnGroup->selectedTab.get(), w.colors().colorTabs.at("Rose").get());
  EXPECT_EQ(w.ColorButtons().size(), 4u);
  w.TapColor(1);
  EXPECT_EQ(w.Saved("forest_Girl_skin"), "Rose+1");
  EXPECT_EQ(StageWorld::Base(w.Layer("Skin", "skin")->material), "#ff4040");
}

TEST(DressingTest, TheRandomColourButtonRecoloursTheWornItemSavesAndKeepsColourModeWithItsSlot) {
  StageWorld w;
  w.prefs().SetInt("plumora4", 0);
  w.prefs().SetString("forest_Top_selected", "tee");
  w.prefs().SetString("forest_Top_colors", "White+0,White+1");  // never drawn at random
  w.Launch();
  w.Enter();
  w.OpenEntry(kClothes, kTopEntry);
  Handle<TabBtn> oldButton(w.ItemButtons()[0]);
  w.TapSlot(1);
  ASSERT_TRUE(w.stage().isColorMode);

  w.TapRandom();
  EXPECT_TRUE(w.stage().isColorMode) << "the player stays in colour mode";
  auto colors = w.Item("Top").selectedColors();
  ASSERT_EQ(colors.size(), 2u);
  for (auto& c : colors) EXPECT_TRUE(Drawable(c)) << c;
  EXPECT_EQ(Split(w.Saved("forest_Top_colors")), colors);
  EXPECT_EQ(StageWorld::Base(w.Layer("Top", "collar")->material), StageWorld::Base(w.colors().GetColor(colors[1])));
  EXPECT_EQ(w.SlotColors(), colors) << "the slots show the new colours";
  ASSERT_EQ(w.Slots().size(), 2u);
  EXPECT_EQ(w.colors().paintSlotBox->selectedTab.get(), w.Slots()[1]) << "the slot being coloured stays open";

  // Back to dressing, the list shows the new colours.
  w.OpenEntry(kClothes, kTopEntry);
  EXPECT_FALSE(oldButton.get());  // the list was made anew
  ASSERT_EQ(w.ItemButtons().size(), 3u);
}

TEST(DressingTest, OnlyRemovableCategoriesTakeOff) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kTopEntry);
  EXPECT_FALSE(w.stage().removeBtn->object().activeSelf());

  w.OpenEntry(kClothes, kDressEntry);
  ASSERT_TRUE(w.stage().removeBtn->object().activeSelf());
  w.TapItem(0);  // summer: two colour layers and a ribbon
  EXPECT_EQ(w.Saved("forest_Dress_selected"), "summer");
  EXPECT_EQ(Split(w.Saved("forest_Dress_colors")).size(), 2u);
  ASSERT_NE(w.Layer("Dress", "cloth"), nullptr);
  w.Tap(&w.stage().removeBtn->object());
  w.net.headless().Step();

  EXPECT_EQ(w.Saved("forest_Dress_selected"), "");
  EXPECT_EQ(w.Saved("forest_Dress_colors"), "");
  EXPECT_EQ(w.Layer("Dress", "cloth"), nullptr);
  EXPECT_EQ(w.Link("ribbon").targetPaints.size(), 0u);
  EXPECT_TRUE(w.Slots().empty());
  EXPECT_EQ(w.stage().itemBox->selectedTab.get(), nullptr);

  // Hair: the hair colour's slot first, then the clip's; the first stays when the hair is taken off.
  w.OpenEntry(kHead, kHairEntry);
  w.TapItem(0);
  EXPECT_EQ(w.SlotColors(), (std::vector<std::string>{"hair+2", w.Saved("forest_Hair_colors")}));
  w.Tap(&w.stage().removeBtn->object());
  w.net.headless().Step();
  EXPECT_EQ(w.SlotColors(), std::vector<std::string>{"hair+2"});
  EXPECT_EQ(w.Saved("forest_Hair_selected"), "");

  w.Leave();
  w.Enter(false);
  EXPECT_FALSE(w.Item("Dress").selected);
  EXPECT_FALSE(w.Item("Hair").selected);
}

TEST(DressingTest, TheResetPutsEveryItemAndLinkedColourBack) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kDressEntry);
  w.TapItem(0);
  w.OpenEntry(kClothes, kTopEntry);
  w.TapItem(1);
  w.OpenEntry(kHead, kHairEntry);
  w.TapItem(0);
  w.Paint(0, "Rose", 0);  // the hair colour
  ASSERT_EQ(w.Saved("forest_Girl_hair"), "Rose+0");
  w.Leave();

  w.Enter(true);
  EXPECT_EQ(w.Saved("forest_Dress_selected"), "");
  EXPECT_EQ(w.Saved("forest_Hair_selected"), "");
  EXPECT_EQ(w.Saved("forest_Top_selected"), "tee");
  EXPECT_EQ(w.Item("Top").selected->name, "tee");
  EXPECT_EQ(Split(w.Saved("forest_Top_colors")).size(), 2u);
  EXPECT_EQ(w.Saved("forest_Girl_hair"), "hair+2");
  EXPECT_EQ(StageWorld::Base(w.Layer("Brow", "eyebrow")->material),
            StageWorld::Base(w.colors().GetColor(w.Saved("forest_Girl_eyebrow"))));
  EXPECT_EQ(w.Layer("Dress", "cloth"), nullptr);
}

}  // namespace
}  // namespace plumora::testkit

namespace plumora::testkit {
namespace {

// Repainting gives new materials and keeps none of the old ones alive, so a
// long session of painting does not pile materials up.
TEST(DressingTest, RepaintingLetsGoOfTheOldMaterials) {
  StageWorld w;
  w.FirstVisit();
  w.OpenEntry(kClothes, kTopEntry);
  w.TapSlot(0);
  w.TapPalette("Rose");
  std::weak_ptr<Material> layer = w.Layer("Top", "cloth")->material;
  std::weak_ptr<Material> swatch = w.Slots()[0]->object().GetComponent<PaintSlot>()->colorimg->material;
  w.TapColor(1);
  w.TapColor(2);
  EXPECT_TRUE(layer.expired());
  EXPECT_TRUE(swatch.expired());

  w.TapCharacter(0);
  w.OpenEntry(kBody, kSkinEntry);
  w.TapItem(0);
  std::weak_ptr<Material> skin = w.Layer("Skin", "skin")->material;
  w.TapItem(1);
  w.TapItem(2);
  EXPECT_TRUE(skin.expired());
  EXPECT_EQ(w.Layer("Skin", "skin")->material.use_count(), 3) << "the linked colour and its two layers";
}

}  // namespace
}  // namespace plumora::testkit
