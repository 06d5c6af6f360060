/*
 * Counts the frames the platform draws and skips to test that a still scene costs no drawing. The
 * fixture builds a camera, a sprite with a material and a small interface, and keeps pointers to
 * the parts that the tests alter. Each test changes something, steps the world and reads how far
 * the drawn-frame counter moved. A change should cost one frame, while input, a screenshot request
 * and a quit have rules of their own.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Material.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

using namespace testkit;

// A window that draws only frames that look different: a small scene with a
// camera, a sprite and an interface, and one change per case.
class IdleDraw : public OffscreenTest {
 protected:
  void SetUp() override {
    Open(270, 480, true);
    Object* cam = world_->CreateObject("Camera");
    cam->localPosition = {0, 0, -10};
    camera = cam->AddComponent<Camera>();
    Object* s = world_->CreateObject("Sprite");
    sprite = s->AddComponent<SpriteRenderer>();
    sprite->sprite = MakeSprite(Solid(8, 8, 200, 40, 40), 8);
    // The fixture and the sprite share this material, so the tone case can change how the sprite
    // looks without touching the sprite itself.
    material = std::make_shared<Material>(Material::kFourToneShader);
    sprite->material = material;
    Object* canvas = world_->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>();
    panel = world_->CreateObject("Panel", canvas);
    panel->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {400, 200});
    image = panel->AddComponent<UiImage>();
    Object* label = world_->CreateObject("Label", panel);
    label->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {400, 100});
    text = label->AddComponent<Text>();
    text->text = "Hello";
  }
  // Frames drawn over `frames` frames.
  std::uint64_t Drawn(int frames = 3) {
    // The counter runs for the platform's whole life, so the difference leaves out frames drawn by
    // earlier calls.
    std::uint64_t before = platform_->framesDrawn();
    world_.Step(frames);
    return platform_->framesDrawn() - before;
  }

  Camera* camera = nullptr;
  SpriteRenderer* sprite = nullptr;
  MaterialRef material;
  Object* panel = nullptr;
  UiImage* image = nullptr;
  Text* text = nullptr;
};

TEST_F(IdleDraw, AStillSceneIsDrawnOnceAndEveryChangeOnce) {
  EXPECT_EQ(Drawn(), 1u);
  EXPECT_EQ(Drawn(), 0u);
  // Two calls of three frames each make six, and one was drawn, which leaves five to skip.
  EXPECT_GE(platform_->framesSkipped(), 5u);
  // The cases run in order on one scene and build on each other: the panel must be hidden before
  // it can be shown, and "Dot" must exist before it is destroyed. "Dot" has no graphic, yet adding
  // or removing it still counts as a change.
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"text", [&] { text->text = "Hello!"; }},
      {"text size", [&] { text->fontSize = 30; }},
      {"image colour", [&] { image->color = {1, 0, 0, 1}; }},
      {"panel moved", [&] { panel->GetComponent<RectTransform>()->SetAnchoredPosition({10, 0}); }},
      {"panel hidden", [&] { panel->SetActive(false); }},
      {"panel shown", [&] { panel->SetActive(true); }},
      {"image disabled", [&] { image->enabled = false; }},
      {"new object", [&] { world_->CreateObject("Dot", panel)->AddComponent<RectTransform>(); }},
      {"object destroyed", [&] { world_->Destroy(panel->FindDescendant("Dot")); }},
      {"sprite moved", [&] { sprite->object().localPosition.x += 0.5f; }},
      {"tone set", [&] { material->SetTone(Tone::Base, {0, 1, 0, 1}); }},
      {"sprite picture", [&] { sprite->sprite = MakeSprite(Solid(8, 8, 0, 0, 255), 8); }},
      {"camera moved", [&] { camera->object().localPosition.y += 1; }},
      {"camera colour", [&] { camera->backgroundColor = {0, 0, 0, 1}; }},
  };
  for (const auto& c : cases) {
    c.change();
    // One drawn frame out of three shows that the change was noticed and then settled; the next
    // three must draw nothing.
    EXPECT_EQ(Drawn(), 1u) << c.what;
    EXPECT_EQ(Drawn(), 0u) << c.what;
  }
}

TEST_F(IdleDraw, InputAndScreenshotsAlwaysDraw) {
  // Uses up the scene's first draw, so that the counts below come from the event and the
  // screenshot alone.
  Drawn();
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = platform_->windowId();
  e.motion.x = 5;
  ASSERT_GE(SDL_PushEvent(&e), 0) << SDL_GetError();
  EXPECT_EQ(Drawn(), 1u);
  TempDir dir;
  ASSERT_TRUE(platform_->RequestScreenshot(dir / "still.png"));
  // Nothing in the scene has changed here, so the one frame is drawn for the screenshot.
  EXPECT_EQ(Drawn(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "still.png"));
}

// The window goes with a quit: frames after it was asked for draw nothing,
// changed or not, except one still owed to a screenshot.
TEST_F(IdleDraw, NothingIsDrawnAfterTheQuitButAnOwedScreenshot) {
  EXPECT_EQ(Drawn(), 1u);
  world_.world().RequestQuit();
  // Without the quit this change would cost a frame, as the text case above shows.
  text->text = "Bye";
  EXPECT_EQ(Drawn(), 0u);
  TempDir dir;
  ASSERT_TRUE(platform_->RequestScreenshot(dir / "last.png"));
  EXPECT_EQ(Drawn(1), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "last.png"));
}

}  // namespace
}  // namespace plumora
