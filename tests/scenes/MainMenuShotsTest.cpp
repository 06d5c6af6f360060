// Screenshots of the real main menu drawn offscreen (SDL's offscreen driver,
// EGL on Mesa's software rasteriser), written to <build>/screenshots: the
// menu, the favourites list on the first of two pages, the note popup.
//
// The packed demo content is used when the build has made it
// (<build>/served/plumora-4); otherwise eight stages made from the fixture
// with drawn covers and title ribbons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "records/SaveKeys.h"
#include "engine/core/Text.h"
#include "tests/engine/render/DriverLeaks.h"
#include "tests/scenes/Shots.h"

namespace plumora {
namespace {

using testkit::MenuWorld;

// Takes pictures of the main menu's screens offscreen and checks a few of their pixels. The test
// fills the world with content, either the demo or eight stages with painted covers and titles,
// then launches the menu and goes from the note to the menu to the favourites list, with a shot at
// each stop. The content has to be in place before the launch. The painters work pixel by pixel
// and blend through one helper that clamps its weight: 200 to 250 at weight 0.5 gives 225, and at
// any weight above 1 gives 250.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, float t) {
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.f, 1.f)));
}

// A soft two-colour cover with a few round shapes.
Image DrawCover(int seed) {
  const std::uint8_t tops[][3] = {{255, 214, 232}, {200, 226, 255}, {214, 240, 205}, {255, 232, 190},
                                  {226, 214, 255}, {255, 220, 210}, {205, 240, 240}, {240, 226, 255}};
  const std::uint8_t* top = tops[seed % 8];
  const std::uint8_t bottom[3] = {255, 250, 252};
  Image img = Image::Make(320, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 320; ++x) {
      auto* p = img.At(x, y);
      // Dividing by 399 makes the last row exactly 1, so the gradient ends in the pure bottom
      // colour.
      float t = y / 399.f;
      for (int c = 0; c < 3; ++c) p[c] = Mix(top[c], bottom[c], t);
      p[3] = 255;
      // Centre x, centre y and radius, painted in this order, so a later disc lies over an earlier
      // one. The second moves with the seed: its x is 70, 90 or 110.
      const float discs[][3] = {{160, 190, 95}, {70 + 20.f * (seed % 3), 90, 40}, {250, 320, 55}};
      for (int d = 0; d < 3; ++d) {
        float dist = std::hypot(x - discs[d][0], y - discs[d][1]);
        // The edge fades over one pixel: with radius 95, a pixel 94.5 from the centre is half
        // covered, and the white disc's 0.85 makes that a weight of 0.425.
        float a = std::clamp(discs[d][2] - dist, 0.f, 1.f) * (d == 0 ? 0.85f : 0.55f);
        for (int c = 0; c < 3; ++c) p[c] = Mix(p[c], d == 0 ? 255 : top[c] / 2 + 100, a);
      }
    }
  return img;
}

// A rounded ribbon in the stage's colour (the title picture).
Image DrawTitle(int seed) {
  const std::uint8_t inks[][3] = {{231, 111, 160}, {96, 140, 220}, {96, 170, 110}, {230, 150, 60},
                                  {140, 110, 220}, {220, 100, 90}, {60, 160, 170}, {170, 110, 200}};
  const std::uint8_t* ink = inks[seed % 8];
  Image img = Image::Make(450, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 450; ++x) {
      auto* p = img.At(x, y);
      // Distance outside a core span; taking the hypotenuse of both distances rounds the ends.
      // Radius 58 leaves a clear margin: on the straight part row 2 is transparent and row 3
      // opaque.
      float dx = std::max({0.f, 60.f - x, x - 389.f});
      float dy = std::max({0.f, 60.f - y, y - 59.f});
      float inside = std::clamp(58.f - std::hypot(dx, dy), 0.f, 1.f);
      bool stripe = std::abs(y - 60) < 6 && x > 70 && x < 380;
      p[0] = stripe ? 255 : ink[0];
      p[1] = stripe ? 255 : ink[1];
      p[2] = stripe ? 255 : ink[2];
      p[3] = static_cast<std::uint8_t>(255 * inside);
    }
  return img;
}

class MainMenuShotsTest : public testkit::Shots<MenuWorld> {
 protected:
  void UseContent() {
    if (UseDemo()) {
      usedDemo = true;
      return;
    }
    const std::vector<testkit::StageSpec> stages = {
        {"forest", {"cute", "green"}}, {"seaside", {"blue", "summer"}}, {"s02", {"school"}},
        {"s03", {"cute", "party"}},    {"s04", {"winter"}},             {"s05", {"cozy", "cute"}},
        {"s06", {"spring"}},           {"s07", {"night", "party"}}};
    auto tree = m.net.CopyFixture("shots");
    for (std::size_t i = 0; i < stages.size(); ++i) {
      auto cover = tree / "stages" / stages[i].name / "cover";
      if (!std::filesystem::exists(cover.parent_path()))
        std::filesystem::copy(tree / "stages/seaside", cover.parent_path(), std::filesystem::copy_options::recursive);
      std::filesystem::remove(cover / "Cover.svg");
      testkit::WritePng(cover / "Cover.png", DrawCover(static_cast<int>(i)));
      testkit::WritePng(cover / "Title.png", DrawTitle(static_cast<int>(i)));
    }
    std::string json = R"({"gameStages": [)";
    for (std::size_t i = 0; i < stages.size(); ++i) {
      json += std::string(i ? "," : "") + R"({"name": ")" + stages[i].name + R"(", "version": 1, "tags": [)";
      for (std::size_t t = 0; t < stages[i].tags.size(); ++t)
        json += std::string(t ? "," : "") + "\"" + stages[i].tags[t] + "\"";
      json += "]}";
    }
    // The temporary stream closes at the end of this statement, so the whole catalogue is on disk
    // before it is packed.
    std::ofstream(tree / "catalogue/GameSetting.json", std::ios::trunc) << json + "]}";
    m.net.Repack(tree);
  }

  bool usedDemo = false;
};

TEST_F(MainMenuShotsTest, MenuFavouritesAndNote) {
  UseContent();
  m.net.world().SetPlatform(platform.get());
  m.Launch(true);
  ASSERT_TRUE(m.net.RunUntil([&] { return m.Find("NotePopup") && m.menu().coverImg->sprite; }, 10));
  Image note = Shoot("note_popup.png");
  ASSERT_FALSE(note.Empty());
  const std::uint8_t* outside = At(note, 40, 1800);
  EXPECT_LT(outside[0], 200) << "the menu is dimmed behind the note";

  m.TapAndStep("NoteClose");
  m.Tap("FavBtn");
  ASSERT_TRUE(m.net.RunUntil([&] { return m.menu().coverImg->sprite && m.menu().titleImg->sprite; }, 10));
  Image menu = Shoot("main_menu.png");
  // The subtraction gives row 255, turning a height measured from one edge into one measured from
  // the other.
  const std::uint8_t* play = At(menu, 540, 1920 - 1665);
  EXPECT_NEAR(play[0], 0xe7, 12) << "the play button";
  EXPECT_NEAR(play[2], 0xa0, 12);

  // Seven favourites: a full first page and a second one.
  for (std::size_t i = 0; i < 7 && i < m.menu().stageList.size(); ++i)
    m.net.prefs().SetInt(SaveKeys::Favourite(ToLower(m.menu().stageList[i].name)), 1);
  m.TapAndStep("FavList");
  ASSERT_TRUE(m.net.RunUntil([&] {
    for (SubCover* e : m.Entries())
      if (!e->titleImg->sprite || !e->coverImg->sprite) return false;
    return true;
  }, 10));
  // Five entries fill a page: seven favourites make 5 + 2, while content with fewer than six
  // stages makes one page.
  EXPECT_EQ(m.PageLabels().size(), m.menu().stageList.size() >= 6 ? 2u : 1u);
  Shoot("favourites_list.png");
}

}  // namespace
}  // namespace plumora
