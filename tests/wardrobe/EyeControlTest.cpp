// The eye control on the real play scene, driven by presses: the fixture
// girl's Eyes entry ("round" by default, with a colour layer "shine"; and
// "sleepy", whose lid is a "skin" link layer) and the odd-eye tab after it.

#include <gtest/gtest.h>

#include "tests/wardrobe/StageWorld.h"

namespace plumora::testkit {
namespace {

constexpr std::size_t kBody = 0, kEyesEntry = 1, kOddEyeTab = 2;
constexpr std::size_t kOn = 0, kOff = 1;  // the odd-eye list's buttons

// Linked colours fixed before the first build, so that every eye part's
// colour can be told apart from the others.
void Prepare(StageWorld& w) {
  w.prefs().SetInt("plumora4", 0);  // an install that has run before: nothing is wiped
  w.prefs().SetString("forest_Girl_eyeliner", "hair+2");
  w.prefs().SetString("forest_Girl_eyeball", "Rose+0");
  w.prefs().SetString("forest_Girl_subeyeball", "Rose+3");
  w.prefs().SetString("forest_Girl_whiteeye", "White+0");
  w.prefs().SetString("forest_Girl_subwhiteeye", "White+1");
  w.prefs().SetString("forest_Girl_skin", "Skin+3");
  w.Launch();
  w.Enter();
}

std::string Base(StageWorld& w, const std::string& layer) {
  SpriteRenderer* r = w.Layer("Eyes", layer);
  EXPECT_NE(r, nullptr) << layer;
  return r ? StageWorld::Base(r->material) : "";
}
std::string BaseOf(StageWorld& w, const std::string& id) { return StageWorld::Base(w.colors().GetColor(id)); }

// The pictures on an item button, back to front, as "sprite=base" ("" for the plain material).
std::vector<std::string> Pictures(TabBtn* button) {
  std::vector<std::string> out;
  for (UiImage* image : button->object().GetComponentsInChildren<UiImage>(true))
    if (image->enabled && image->sprite) out.push_back(image->sprite->name + "=" + StageWorld::Base(image->material));
  return out;
}

TEST(EyeControlTest, AFirstVisitWearsTheDefaultEyesWithTheirSlotsAndNeitherRandomNorTakeOff) {
  StageWorld w;
  Prepare(w);
  EyeControl& eye = w.Eye();
  ASSERT_TRUE(eye.selected);
  EXPECT_EQ(eye.selected->name, "round");
  EXPECT_EQ(w.Saved("forest_Eyes_selected"), "round");
  std::string shine = w.Saved("forest_Eyes_colors");
  EXPECT_TRUE(w.colors().CheckColorID(shine)) << shine;
  EXPECT_EQ(eye.selectedColors(), std::vector<std::string>{shine});
  EXPECT_FALSE(eye.isOddEye);
  EXPECT_FALSE(w.prefs().HasKey("forest_Eyes_oddEye")) << "written only when the switch changes";
  // Left and right follow the same eye ball and eye white while odd eyes are off.
  EXPECT_EQ(Base(w, "ballL"), BaseOf(w, "Rose+0"));
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+0"));
  EXPECT_EQ(Base(w, "whiteR"), BaseOf(w, "White+0"));
  EXPECT_EQ(Base(w, "eyeliner"), BaseOf(w, "hair+2"));
  EXPECT_EQ(Base(w, "shine"), BaseOf(w, shine));

  w.OpenEntry(kBody, kEyesEntry);
  EXPECT_EQ(w.SlotColors(), (std::vector<std::string>{"hair+2", "Rose+0", "White+0", shine}))
      << "eye liner, eye ball, eye white, then the colour layer";
  EXPECT_FALSE(w.colors().randomColorButton->activeSelf());
  EXPECT_FALSE(w.stage().removeBtn->object().activeSelf());
  auto buttons = w.ItemButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(w.stage().itemBox->selectedTab.get(), buttons[0]) << "the worn eyes";
}

TEST(EyeControlTest, OddEyesRecolourOnlyTheRightEyeAddTwoSlotsAndWriteTheFlagOnlyOnAChange) {
  StageWorld w;
  Prepare(w);
  EyeControl& eye = w.Eye();
  std::string shine = eye.selectedColors().at(0);
  MaterialRef left = w.Layer("Eyes", "ballL")->material, liner = w.Layer("Eyes", "eyeliner")->material;

  w.OpenEntry(kBody, kOddEyeTab);
  auto buttons = w.ItemButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(w.stage().itemBox->selectedTab.get(), buttons[kOff]);
  EXPECT_FALSE(w.stage().removeBtn->object().activeSelf());

  w.TapItem(kOn);
  EXPECT_TRUE(eye.isOddEye);
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+3"));
  EXPECT_EQ(Base(w, "whiteR"), BaseOf(w, "White+1"));
  EXPECT_EQ(w.Layer("Eyes", "ballL")->material, left) << "the left eye is not touched";
  EXPECT_EQ(w.Layer("Eyes", "eyeliner")->material, liner);
  EXPECT_EQ(Base(w, "whiteL"), BaseOf(w, "White+0"));
  EXPECT_EQ(w.SlotColors(), (std::vector<std::string>{"hair+2", "Rose+0", "Rose+3", "White+0", "White+1", shine}));
  EXPECT_EQ(w.prefs().GetInt("forest_Eyes_oddEye"), 1);
  // Painting the second eye ball now reaches the right eye only.
  w.Paint(2, "Rose", 1);
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+1"));
  EXPECT_EQ(Base(w, "ballL"), BaseOf(w, "Rose+0"));
  EXPECT_EQ(w.Saved("forest_Girl_subeyeball"), "Rose+1");

  // Choosing the state that is already on changes and writes nothing.
  w.TapCharacter(0);
  w.OpenEntry(kBody, kOddEyeTab);
  w.prefs().SetInt("forest_Eyes_oddEye", 7);
  w.TapItem(kOn);
  EXPECT_EQ(w.prefs().GetInt("forest_Eyes_oddEye"), 7);
  EXPECT_EQ(w.Slots().size(), 6u);

  w.TapItem(kOff);
  EXPECT_FALSE(eye.isOddEye);
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+0"));
  EXPECT_EQ(Base(w, "whiteR"), BaseOf(w, "White+0"));
  EXPECT_EQ(w.SlotColors(), (std::vector<std::string>{"hair+2", "Rose+0", "White+0", shine}));
  EXPECT_EQ(w.prefs().GetInt("forest_Eyes_oddEye"), 0);
  EXPECT_EQ(w.Saved("forest_Girl_subeyeball"), "Rose+1") << "the second eye ball keeps its own colour";
}

TEST(EyeControlTest, WithOddEyesOnANewEyeItemAndItsButtonTakeTheSecondColoursAndTheLidFollowsTheSkin) {
  StageWorld w;
  Prepare(w);
  w.OpenEntry(kBody, kOddEyeTab);
  w.TapItem(kOn);
  w.OpenEntry(kBody, kEyesEntry);
  auto buttons = w.ItemButtons();
  ASSERT_EQ(buttons.size(), 2u);
  // The sleepy button: its pictures in the eyes' colours, the right eye in the
  // second ones, and the lid (a "skin" layer) left off.
  auto pictures = Pictures(buttons[1]);
  for (auto& p : pictures) EXPECT_NE(p.rfind("lid=", 0), 0u) << p;
  EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "ball=" + BaseOf(w, "Rose+0")), 1);
  EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "ball=" + BaseOf(w, "Rose+3")), 1);
  EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "white=" + BaseOf(w, "White+1")), 1);

  w.TapItem(1);
  EyeControl& eye = w.Eye();
  ASSERT_TRUE(eye.selected);
  EXPECT_EQ(eye.selected->name, "sleepy");
  EXPECT_EQ(w.Saved("forest_Eyes_selected"), "sleepy");
  EXPECT_EQ(eye.selectedColors().size(), 2u);
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+3"));
  EXPECT_EQ(Base(w, "whiteR"), BaseOf(w, "White+1"));
  EXPECT_EQ(Base(w, "ballL"), BaseOf(w, "Rose+0"));
  EXPECT_EQ(Base(w, "skin"), BaseOf(w, "Skin+3")) << "the lid is drawn on the character in the skin colour";
  EXPECT_EQ(w.Slots().size(), 7u) << "five eye colours and two colour layers";
  // Painting the skin reaches the lid as well.
  w.Link("skin").GetPaint("Skin+1");
  EXPECT_EQ(Base(w, "skin"), BaseOf(w, "Skin+1"));
}

TEST(EyeControlTest, TheResetKeepsOddEyesAndTheNextVisitFindsThemAsLeft) {
  StageWorld w;
  Prepare(w);
  w.OpenEntry(kBody, kEyesEntry);
  w.TapItem(1);  // sleepy
  w.OpenEntry(kBody, kOddEyeTab);
  w.TapItem(kOn);

  w.Eye().CallReset();
  w.Settle();
  ASSERT_TRUE(w.Eye().selected);
  EXPECT_EQ(w.Eye().selected->name, "round") << "the reset dresses the default";
  EXPECT_EQ(w.Saved("forest_Eyes_selected"), "round");
  EXPECT_TRUE(w.Eye().isOddEye) << "the reset leaves odd eyes as they are";
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+3"));
  EXPECT_EQ(w.Layer("Eyes", "skin"), nullptr) << "the sleepy lid went with the sleepy eyes";

  w.Leave();
  w.Enter(false);
  EXPECT_TRUE(w.Eye().isOddEye) << "the flag is read when the eyes are built";
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+3")) << "the right eye follows the second eye colour again";
  EXPECT_EQ(w.prefs().GetInt("forest_Eyes_oddEye"), 1);

  // Switched off, the next visit finds them off.
  w.OpenEntry(kBody, kOddEyeTab);
  w.TapItem(1);
  w.Leave();
  w.Enter(false);
  EXPECT_FALSE(w.Eye().isOddEye);
  EXPECT_EQ(Base(w, "ballR"), BaseOf(w, "Rose+0"));
  EXPECT_EQ(w.prefs().GetInt("forest_Eyes_oddEye"), 0);
}

}  // namespace
}  // namespace plumora::testkit
