#include <gtest/gtest.h>

#include <string>

#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/platform/UiBuilders.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace plumora {
namespace {

using namespace testkit;

// A 270 x 480 window (a quarter of the canvas; one world unit one pixel): a
// camera with a red square in the middle and a blue one near the top, an
// interface picture in the middle, and a panel over all but the top 50 pixels,
// then a label on the panel. What the panel hides is not drawn when the panel
// lets nothing through, and the window shows the same either way.
class Occlusion : public OffscreenTest {
 protected:
  void SetUp() override {
    Open(270, 480);
    AddCamera(world_.world(), 240);
    red = AddSprite(world_.world(), "Red", MakeSprite(Solid(40, 40, 255, 0, 0)), {0, 0, 0});
    AddSprite(world_.world(), "Blue", MakeSprite(Solid(20, 20, 0, 0, 255)), {0, 215, 0});
    Object* canvas = MakeCanvas(world_.world());
    Object* picture = UiObject(world_.world(), canvas, "Picture", {0.5f, 0.25f}, {200, 200});
    picture->AddComponent<UiImage>()->sprite = MakeSprite(Solid(8, 8, 255, 255, 0));
    Object* screen = Stretched(world_.world(), canvas, "Screen", 0, 0, 0, 200);
    panel = Fill(screen, Color::FromBytes(0, 200, 0));
    Object* note = UiObject(world_.world(), screen, "Note", {0.5f, 0.8f}, {200, 200});
    Fill(note, Color::FromBytes(255, 255, 255));
  }
  const GlRenderer::Stats& Drawn() { return platform_->renderer()->lastFrame(); }

  SpriteRenderer* red = nullptr;
  UiImage* panel = nullptr;
};

TEST_F(Occlusion, WhatAnOpaquePanelHidesIsNotDrawnAndTheWindowLooksTheSame) {
  struct Case {
    std::string what;
    Color color;
    float radius;
    bool hides;
  };
  const Case cases[] = {
      {"an opaque plain panel", Color::FromBytes(0, 200, 0), 0, true},
      {"a panel one step short of opaque", Color::FromBytes(0, 200, 0, 254), 0, false},
      {"a panel with rounded corners", Color::FromBytes(0, 200, 0), 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel->color = c.color;
    panel->cornerRadius = c.radius;
    Image shot = Capture();
    // Sprites: the blue one above the panel always; the red one only when it shows through.
    EXPECT_EQ(Drawn().sprites, c.hides ? 1 : 2);
    // Interface: the panel and the note always; the yellow picture only when it shows through.
    EXPECT_EQ(Drawn().graphics, c.hides ? 2 : 3);
    EXPECT_EQ(shot.At(135, 20)[2], 255) << "the top band still shows the stage";
    EXPECT_EQ(shot.At(135, 136)[0], 255) << "the note on the panel is drawn";
    if (c.color.a < 1) EXPECT_GT(shot.At(135, 240)[0], 0) << "the red square shows through";
    if (c.hides) {
      EXPECT_EQ(shot.At(135, 240)[0], 0) << "no red under the opaque panel";
      EXPECT_EQ(shot.At(135, 240)[1], 200);
      EXPECT_EQ(shot.At(135, 360)[0], 0) << "no yellow under the opaque panel";
    }
  }
}

TEST_F(Occlusion, APanelPictureHidesOnlyWhenEveryPixelIsOpaque) {
  Image clear = Solid(8, 8, 0, 200, 0);
  clear.At(3, 3)[3] = 0;
  struct Case {
    std::string what;
    Image picture;
    bool hides;
  };
  const Case cases[] = {{"opaque picture", Solid(8, 8, 0, 200, 0), true}, {"one clear pixel", clear, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel->sprite = MakeSprite(c.picture);
    Capture();  // uploads it: a picture not up yet is not drawn, so it hides nothing
    Capture();
    EXPECT_EQ(Drawn().sprites, c.hides ? 1 : 2);
  }
}

// The hidden stage's new pictures still go up, so that it is ready when the panel goes.
TEST_F(Occlusion, PicturesUnderThePanelAreStillUploaded) {
  red->sprite = MakeSprite(Solid(40, 40, 255, 0, 0));
  Capture();
  EXPECT_EQ(Drawn().sprites, 1);
  EXPECT_NE(red->sprite->gpuTexture, nullptr);
  panel->object().SetActive(false);
  Image shot = Capture();
  EXPECT_EQ(Drawn().sprites, 2);
  EXPECT_EQ(shot.At(135, 240)[0], 255);
}

}  // namespace
}  // namespace plumora
