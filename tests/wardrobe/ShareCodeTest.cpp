// The share code in the game: every demo stage's look, shuffled, written as
// a code and put on the same stage of a fresh install gives the same saved
// keys; a refused code says why and changes nothing.

#include <gtest/gtest.h>

#include <map>

#include "content/GameControl.h"
#include "records/SaveKeys.h"
#include "tests/wardrobe/StageWorld.h"
#include "wardrobe/look/LookStore.h"
#include "wardrobe/look/ShareCode.h"
#include "widgets/Warning.h"

namespace plumora::testkit {
namespace {

// Every key the look holds, as saved ("-" for a missing key).
std::map<std::string, std::string> LookKeys(Preferences& prefs, const std::string& stage, const StageLook& shape) {
  std::map<std::string, std::string> out;
  // Strings are put in quotes so that a saved "-" cannot pass for a missing key; "?" marks a key
  // that exists with another type.
  auto text = [&](const std::string& key) {
    out[key] = prefs.HoldsString(key) ? "'" + prefs.GetString(key) + "'" : prefs.HasKey(key) ? "?" : "-";
  };
  // Only the names in the shape choose which keys are read, not its values, so two maps are
  // comparable only when both were taken with the same shape.
  for (const auto& [title, part] : shape.parts) {
    text(SaveKeys::Selected(stage, title));
    text(SaveKeys::Colours(stage, title));
    const std::string odd = SaveKeys::OddEye(stage, title);
    out[odd] = prefs.HoldsInt(odd) ? std::to_string(prefs.GetInt(odd)) : prefs.HasKey(odd) ? "?" : "-";
  }
  for (const auto& [id, color] : shape.links) text(SaveKeys::LinkColour(stage, id.first, id.second));
  return out;
}

std::vector<std::string> StageNames(StageWorld& w) {
  std::vector<std::string> names;
  for (const Stage& s : w.menu().stageList) names.push_back(s.name);
  return names;
}

TEST(ShareCodeTest, EveryDemoStageShuffledComesBackFromItsCodeOnAFreshInstall) {
  if (!std::filesystem::exists(BinaryDir() / "served/plumora-4/gamesetting"))
    GTEST_SKIP() << "the build has not packed the demo content";
  const ContentWorld::Packed demo{BinaryDir() / "served", SourceDir() / "resources"};
  struct Made {
    std::string stage, code;
    StageLook look;
    std::map<std::string, std::string> keys;
  };
  // Holds copies of codes, looks and keys, because the world they come from ends with the block
  // below.
  std::vector<Made> made;
  {
    StageWorld w(demo);
    w.Launch();
    const std::size_t stages = w.menu().stageList.size();
    ASSERT_GE(stages, 9u);
    for (std::size_t i = 0; i < stages; ++i) {
      SCOPED_TRACE(i);
      // The menu starts on the first stage, so the press is skipped for it.
      if (i) w.TapAndStep("Next");
      w.Enter();
      const std::string stage = GameControl::CurrentStage();
      const std::string first = share_code::CodeOfShownStage();
      EXPECT_LE(first.size(), 80u) << stage << ": " << first;
      // Every character shuffled: more items and distinct colours than a first visit.
      const std::size_t characters = std::max<std::size_t>(1, w.stage().characterGroup->tabButtons.size());
      // A stage without character tabs counts as one character and is shuffled without a tap.
      for (std::size_t c = 0; c < characters; ++c) {
        if (characters > 1) w.TapCharacter(c);
        w.colors().Shuffle();
        w.Settle();
      }
      // The keys stay empty here because LookKeys needs the finished look as its shape.
      Made m{stage, share_code::CodeOfShownStage(), LookStore::Instance->look(), {}};
      m.keys = LookKeys(w.prefs(), stage, m.look);
      EXPECT_LE(m.code.size(), 80u) << stage << ": " << m.code;
      // Without this check the round trip could pass on a look that was never changed.
      EXPECT_NE(m.code, first) << stage << ": the shuffle changed nothing the code holds";
      made.push_back(std::move(m));
      w.Leave();
    }
  }
  StageWorld fresh(demo);
  fresh.Launch();
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(made[i].stage);
    // One press for each further stage, so the codes must be entered in the order in which they
    // were made.
    if (i) fresh.TapAndStep("Next");
    // Entering the code in the menu only names its stage and holds the look; the visit that
    // follows puts it on, after which nothing may be held.
    ASSERT_EQ(share_code::Enter(made[i].code, StageNames(fresh)), made[i].stage);
    fresh.Enter();
    EXPECT_FALSE(share_code::Holding());
    // Read with the shape of the original look, so a key the code failed to restore shows up as
    // "-" against its saved value.
    EXPECT_EQ(LookKeys(fresh.prefs(), made[i].stage, made[i].look), made[i].keys) << made[i].code;
    EXPECT_EQ(LookStore::Instance->look(), made[i].look);
    // The whole look is one step.
    ASSERT_TRUE(LookStore::Instance->CanUndo());
    // A single undo must take back every part and colour together, leaving no further step and a
    // look that differs from the shared one.
    LookStore::Instance->Undo();
    EXPECT_FALSE(LookStore::Instance->CanUndo());
    EXPECT_NE(LookStore::Instance->look(), made[i].look);
    fresh.Leave();
  }
}

TEST(ShareCodeTest, ARefusedCodeSaysWhyOnTheDialogAndInTheLogAndChangesNothing) {
  StageWorld w;
  w.FirstVisit();
  w.colors().Shuffle();
  w.Settle();
  const std::string good = share_code::CodeOfShownStage();
  ASSERT_FALSE(good.empty());
  const StageLook look = LookStore::Instance->look();
  w.Leave();
  // The keys are taken after leaving the stage, as the state that all the refusals below must
  // preserve.
  const auto keys = LookKeys(w.prefs(), "forest", look);
  std::string damaged = good;
  // Swaps one character for a different one: a 'Q' becomes 'R' and anything else becomes 'Q', so
  // the code is sure to change.
  damaged[5] = damaged[5] == 'Q' ? 'R' : 'Q';
  // Built by the encoder itself, so that it is refused for its stage name and not for its form.
  const std::string elsewhere = look_code::Encode("moon", 1, {}, {});
  struct Case {
    std::string text, message;
  } cases[] = {
      {"not a code at all", "That is not a look code."},
      {"https://example.com/?look=" + good, "That is not a look code."},
      {std::string(300, 'Z'), "That code is too long to be a look code."},
      {damaged, "That look code is damaged. Check its letters and try again."},
      {elsewhere, "That look code is for a stage this game does not have."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = "Look code refused: " + c.message;
    // Counts matches in the whole log, where earlier cases leave their lines. The first two cases
    // share a message, so the second starts at one and must end at two, which is why the count is
    // compared with the one before.
    auto told = [&] {
      auto texts = w.net.log().Texts();
      return std::count(texts.begin(), texts.end(), line);
    };
    const auto before = told();
    EXPECT_EQ(share_code::Enter(c.text, StageNames(w)), "");
    EXPECT_FALSE(share_code::Holding());
    ASSERT_TRUE(Warning::Instance->warningPanel->activeSelf());
    EXPECT_EQ(Warning::Instance->description->text, c.message);
    EXPECT_EQ(told(), before + 1);
    // The dialog is dismissed so that the next case has to open it again itself.
    w.TapAndStep("OK");
  }
  EXPECT_EQ(LookKeys(w.prefs(), "forest", look), keys);
  // Back on the stage nothing was held to be put on.
  w.Enter();
  // Enter answers the reset question with "No" by default, so the saved look is what comes back.
  EXPECT_EQ(LookStore::Instance->look(), look);
  EXPECT_EQ(LookKeys(w.prefs(), "forest", look), keys);
}

}  // namespace
}  // namespace plumora::testkit
