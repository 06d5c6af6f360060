// The demo's first stage dressed and painted through the real controls and
// drawn offscreen (SDL's offscreen driver, EGL on Mesa's software
// rasteriser): the painted parts show the chosen colour's base tone, the skin
// colour reaches the face and an exposed arm together, and screenshots of
// custom mode, colour mode and a character before and after painting are
// written to <build>/screenshots.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/render/DriverLeaks.h"
#include "tests/scenes/Shots.h"
#include "tests/wardrobe/StageWorld.h"

namespace plumora::testkit {
namespace {

// The girl's menu in the demo: Face (Skin, Eyes, Brows), Hair, Clothes (Top, Bottom, Shoes), Hat.
constexpr std::size_t kFace = 0, kClothes = 2;
constexpr std::size_t kSkinEntry = 0, kTopEntry = 0;
constexpr std::size_t kTank = 3;        // the top with bare shoulders
constexpr std::size_t kClothSlot = 1;   // the tank's colour layers: trim, cloth

class WardrobeShotsTest : public DemoShots<StageWorld> {
 protected:
  void SetUp() override {
    DemoShots::SetUp();
    if (IsSkipped()) return;
    w->Launch();
    w->Enter();
  }

  // Draws a few frames (slides and looks settle) and reads the window back.
  Image Frame() { return Capture(w->net, 30); }
  // The stage alone, the panels hidden for the picture.
  Image Stage() {
    Object* canvas = w->Find("PlayCanvas");
    canvas->SetActive(false);
    Image image = Frame();
    canvas->SetActive(true);
    return image;
  }

  // The window rectangle (left, top, right, bottom; rows top down) of a drawn layer.
  struct Box {
    int left, top, right, bottom;
  };
  Box BoxOf(const SpriteRenderer& layer) {
    Camera* camera = Camera::Main(w->net.world());
    Rect r = layer.WorldRect();
    Vec3 a = camera->WorldToScreenPoint({r.x, r.y, 0});
    Vec3 b = camera->WorldToScreenPoint({r.x + r.width, r.y + r.height, 0});
    int h = camera->pixelHeight();
    return {std::max(0, int(a.x)), std::max(0, h - int(b.y)), std::min(camera->pixelWidth(), int(b.x)),
            std::min(h, h - int(a.y))};
  }
  // The pixels of `box` that differ between two pictures, and the most common colour among them in `after`.
  struct Change {
    int count = 0;
    std::array<int, 3> mode{};
    int modeCount = 0;
  };
  static Change Changed(const Image& before, const Image& after, Box box) {
    Change c;
    std::map<std::array<int, 3>, int> colours;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        const std::uint8_t* p = before.At(x, y);
        const std::uint8_t* q = after.At(x, y);
        if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 6) continue;
        ++c.count;
        ++colours[{q[0], q[1], q[2]}];
      }
    for (auto& [colour, n] : colours)
      if (n > c.modeCount) c.mode = colour, c.modeCount = n;
    return c;
  }
  std::array<int, 3> BaseOf(const std::string& id) {
    Color c = w->colors().GetColor(id)->GetColor("_BaseColor");
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
  }
  static void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2) << what << " channel " << i;
  }
};

TEST_F(WardrobeShotsTest, APaintedPartShowsTheBaseToneAndTheSkinReachesFaceAndArmTogether) {
  w->OpenEntry(kClothes, kTopEntry);
  w->TapItem(kTank);
  w->Paint(kClothSlot, "Mint", 2);
  w->TapCharacter(0);
  Image mint = Stage();
  w->Paint(kClothSlot, "Rose", 1);
  w->TapCharacter(0);
  Image rose = Stage();

  SpriteRenderer* cloth = w->Layer("Top", "cloth");
  ASSERT_NE(cloth, nullptr);
  Change painted = Changed(mint, rose, BoxOf(*cloth));
  ASSERT_GT(painted.count, 200) << "the cloth was not recoloured on screen";
  ExpectNear(painted.mode, BaseOf("Rose+1"), "the cloth's base areas");
  EXPECT_GT(painted.modeCount * 3, painted.count) << "base areas are most of the part";

  // Two skin colours from the skin list: the body (face included) and the tank's bare shoulders change together.
  w->OpenEntry(kFace, kSkinEntry);
  w->TapItem(1);
  Image before = Stage();
  w->TapItem(6);
  Image after = Stage();
  SpriteRenderer* body = w->Layer("Skin", "skin");
  SpriteRenderer* shoulders = w->Layer("Top", "skin");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(shoulders, nullptr);
  Box face = BoxOf(*body);
  face.bottom = face.top + (face.bottom - face.top) / 4;  // the head: the top of the body picture
  Change faceChange = Changed(before, after, face);
  Change armChange = Changed(before, after, BoxOf(*shoulders));
  ASSERT_GT(faceChange.count, 200);
  ASSERT_GT(armChange.count, 50);
  ExpectNear(faceChange.mode, BaseOf("Skin+6"), "the face");
  ExpectNear(armChange.mode, BaseOf("Skin+6"), "the shoulders");
}

// What the player dresses is seen whole from the start: every drawn layer
// of the girl lies in the view, above the custom panel.
TEST_F(WardrobeShotsTest, TheDressedCharacterStartsWholeInTheViewAboveThePanel) {
  World& world = w->net.world();
  for (int i = 0; i < 5; ++i) w->net.headless().Step();
  RebuildLayouts(world);
  Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  // A canvas height (units, y up) as a world height through the camera.
  Rect canvasOnWindow = Screen::viewport();
  auto worldY = [&](float canvasY) {
    float window = canvasOnWindow.y + (1920 - canvasY) * canvasOnWindow.height / 1920;
    Vec2 screen = camera->WindowToScreenPoint({canvasOnWindow.x, window});
    return camera->ScreenToWorldPoint({screen.x, screen.y, 0}).y;
  };
  Rect panel = RectOf(*w->Find("CustomPanel"));
  const float low = worldY(panel.y + panel.height);
  Rect view = camera->ViewRect();

  int layers = 0;
  CharacterMenu* girl = w->Menu("Girl");
  for (Object* root : world.Roots()) {
    auto* item = root->GetComponent<ItemControl>();
    auto* skin = root->GetComponent<SkinControl>();
    if (!((item && item->character.get() == girl) || (skin && skin->character.get() == girl))) continue;
    for (SpriteRenderer* layer : root->GetComponentsInChildren<SpriteRenderer>()) {
      if (!layer->sprite) continue;
      ++layers;
      Rect r = layer->WorldRect();
      const std::string what = root->name() + "/" + layer->object().name();
      EXPECT_GE(r.y, low) << what << " reaches under the panel";
      EXPECT_LE(r.y + r.height, view.y + view.height) << what;
      EXPECT_GE(r.x, view.x) << what;
      EXPECT_LE(r.x + r.width, view.x + view.width) << what;
    }
  }
  EXPECT_GT(layers, 5) << "the girl is drawn";
}

// In colour mode every press has its own place: the palettes, the Dress
// button, the paint slots, the random-colour button and the colours overlap
// nowhere, and the two lone buttons are rounded and big enough for a finger.
TEST_F(WardrobeShotsTest, ColourModeButtonsOverlapNowhereAndReadAsButtons) {
  w->OpenEntry(kClothes, kTopEntry);
  w->TapItem(kTank);
  w->TapSlot(kClothSlot);
  for (int i = 0; i < 30; ++i) w->net.headless().Step();
  ASSERT_TRUE(w->stage().isColorMode);
  RebuildLayouts(w->net.world());

  struct Press {
    std::string name;
    Rect rect;
  };
  std::vector<Press> presses;
  auto add = [&](Object& o) { presses.push_back({o.name(), RectOf(o)}); };
  for (auto& [name, tab] : w->colors().colorTabs) add(tab->object());
  for (TabBtn* slot : w->Slots()) add(slot->object());
  for (TabBtn* colour : w->ColorButtons()) add(colour->object());
  for (const char* lone : {"Dress", "RandomColor"}) {
    Object* button = w->Find(lone);
    ASSERT_NE(button, nullptr) << lone;
    ASSERT_TRUE(button->activeInHierarchy()) << lone;
    add(*button);
    Rect r = RectOf(*button);
    EXPECT_GE(std::min(r.width, r.height), 120) << lone << " is too small to press";
    EXPECT_GE(button->GetComponent<UiImage>()->cornerRadius, std::min(r.width, r.height) / 2 - 1)
        << lone << " is drawn as a plain square";
  }
  ASSERT_GT(presses.size(), 12u);
  for (std::size_t i = 0; i < presses.size(); ++i)
    for (std::size_t j = i + 1; j < presses.size(); ++j) {
      const Rect &a = presses[i].rect, &b = presses[j].rect;
      bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << presses[i].name << " overlaps " << presses[j].name;
    }
}

TEST_F(WardrobeShotsTest, CustomModeColourModeAndACharacterBeforeAndAfterPainting) {
  w->OpenEntry(kClothes, kTopEntry);
  Image list = Shoot("play_custom_mode.png", 30);
  ASSERT_FALSE(list.Empty());
  w->TapItem(kTank);
  Keep("play_before_painting.png", Stage());
  w->Paint(kClothSlot, "Sky", 1);
  Image colour = Shoot("play_color_mode.png", 30);
  // Colour mode shows the open palette's buttons where the item box was.
  EXPECT_EQ(w->ColorButtons().size(), 8u);
  w->TapCharacter(0);
  w->OpenEntry(kFace, kSkinEntry);
  w->TapItem(4);
  w->OpenEntry(kClothes, kTopEntry);
  w->Paint(0, "Lemon", 2);
  w->TapCharacter(0);
  Keep("play_after_painting.png", Stage());
}

}  // namespace
}  // namespace plumora::testkit
