// The start scene: the objects that live for the whole run (the content store,
// the game state, the scene transition cover) and the start screen itself
// (background, logo, loading bar, dialog) with its StartControl.

#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "content/StartControl.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "scenes/SceneArt.h"
#include "scenes/Scenes.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

using namespace scene_art;

// A fade of the cover's CanvasGroup; `in` fades to opaque.
AnimClip Fade(bool in) {
  return {0.35f, [in](Object& self, float t) {
            if (auto* group = self.GetComponent<CanvasGroup>()) group->alpha = in ? t : 1 - t;
          }};
}

// The transition cover: a full-screen canvas above every scene, kept across
// scene switches, hidden until the first switch.
void BuildTransition(World& world) {
  Object* canvas = MakeCanvas(world, "Transition", 1000);
  world.DontDestroyOnLoad(canvas);
  auto* control = canvas->AddComponent<SceneControl>();

  Object* cover = world.CreateObject("Cover", canvas);
  cover->AddComponent<RectTransform>()->Stretch();
  cover->AddComponent<UiImage>()->sprite = Gradient(Colours().cover, Colours().skyBottom);
  cover->AddComponent<CanvasGroup>()->alpha = 0;
  Label(world, cover, "Logo", "Plumora", 150, {0.5f, 0.5f}, {900, 220}, {0, 60})->bold = true;
  Label(world, cover, "Dots", "\xE2\x80\xA2 \xE2\x80\xA2 \xE2\x80\xA2", 64, {0.5f, 0.5f}, {400, 100}, {0, -110},
        Colours().accent);
  auto* animator = cover->AddComponent<Animator>();
  animator->AddTriggerClip("Start", Fade(true));
  animator->AddTriggerClip("End", Fade(false));
  cover->SetActive(false);
  control->transition = animator;
}

// The logo card: the name, a line under it and three little colour dots.
void BuildLogo(World& world, Object* canvas) {
  Object* logo = world.CreateObject("Logo", canvas);
  logo->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {900, 560}, {0, 300});
  auto* card = logo->AddComponent<UiImage>();
  card->color = Color::FromBytes(255, 255, 255, 150);
  card->cornerRadius = 80;
  card->raycastTarget = false;
  Label(world, logo, "Name", "Plumora", 170, {0.5f, 0.5f}, {860, 240}, {0, 70})->bold = true;
  Label(world, logo, "Tagline", "dress up \xC2\xB7 colour \xC2\xB7 share", 52, {0.5f, 0.5f}, {860, 90}, {0, -80},
        Color::FromBytes(0x7a, 0x5c, 0x80));
  const Color dots[] = {Color::FromBytes(0xf7, 0xa9, 0xc8), Color::FromBytes(0xb8, 0xd8, 0xf5),
                        Color::FromBytes(0xc9, 0xe8, 0xb5), Color::FromBytes(0xff, 0xd8, 0x9c)};
  for (int i = 0; i < 4; ++i) {
    Object* dot = world.CreateObject("Dot", logo);
    dot->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {56, 56}, {-120.f + 80.f * i, -180});
    auto* img = dot->AddComponent<UiImage>();
    img->sprite = Disc(dots[i]);
    img->raycastTarget = false;
  }
}

// Soft round shapes drifting in the background.
void BuildBubbles(World& world, Object* canvas) {
  struct Bubble {
    float x, y, size;
    Color color;
  };
  const Bubble bubbles[] = {
      {-380, 760, 260, Color::FromBytes(255, 255, 255, 110)}, {400, 640, 180, Color::FromBytes(255, 255, 255, 90)},
      {-380, -760, 200, Color::FromBytes(255, 214, 232, 150)}, {360, -620, 320, Color::FromBytes(214, 206, 255, 120)},
      {-430, 80, 120, Color::FromBytes(255, 255, 255, 100)},   {440, 180, 90, Color::FromBytes(255, 236, 200, 150)},
  };
  for (const Bubble& b : bubbles) {
    Object* o = world.CreateObject("Bubble", canvas);
    o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {b.size, b.size}, {b.x, b.y});
    auto* img = o->AddComponent<UiImage>();
    img->sprite = Disc(b.color, 256);
    img->raycastTarget = false;
  }
}

// A little round mascot between the logo and the loading bar: a face with big
// eyes, their shines, rosy cheeks and a bow.
void BuildMascot(World& world, Object* canvas) {
  Object* m = world.CreateObject("Mascot", canvas);
  m->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {300, 300}, {0, -182});
  struct Part {
    float x, y, size;
    Color color;
  };
  const Color ink = Colours().ink;
  const Part parts[] = {
      {0, 0, 300, Color::FromBytes(0x3b, 0x2a, 0x3f)},    // outline
      {0, 0, 284, Color::FromBytes(0xff, 0xe9, 0xdc)},    // face
      {-62, 8, 78, ink},                                  // eyes
      {62, 8, 78, ink},
      {-50, 24, 26, Color::FromBytes(255, 255, 255)},     // shines
      {74, 24, 26, Color::FromBytes(255, 255, 255)},
      {-72, -6, 14, Color::FromBytes(255, 255, 255, 200)},
      {52, -6, 14, Color::FromBytes(255, 255, 255, 200)},
      {-104, -52, 56, Color::FromBytes(0xf7, 0xa9, 0xc8, 170)},  // cheeks
      {104, -52, 56, Color::FromBytes(0xf7, 0xa9, 0xc8, 170)},
      {0, -58, 22, Color::FromBytes(0xc9, 0x5b, 0x7e)},   // mouth
      {-52, 140, 92, Color::FromBytes(0xe7, 0x6f, 0xa0)}, // bow
      {52, 140, 92, Color::FromBytes(0xe7, 0x6f, 0xa0)},
      {0, 136, 46, Color::FromBytes(0xf7, 0xb8, 0xd2)},
  };
  for (const Part& p : parts) {
    Object* o = world.CreateObject("Part", m);
    o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {p.size, p.size}, {p.x, p.y});
    auto* img = o->AddComponent<UiImage>();
    img->sprite = Disc(p.color, 256);
    img->raycastTarget = false;
  }
}

}  // namespace

void BuildStartScene(World& world, const SceneConfig& config) {
  // What lives for the whole run.
  Object* services = world.CreateObject("Services");
  world.DontDestroyOnLoad(services);
  services->AddComponent<DataStorage>()->address = config.contentAddress;
  services->AddComponent<GameControl>();
  BuildTransition(world);

  // The start screen.
  Object* canvas = MakeCanvas(world, "StartCanvas", 0);
  FillImage(world, canvas, "Background", Gradient(Colours().skyTop, Colours().skyBottom))->raycastTarget = false;
  BuildBubbles(world, canvas);
  BuildLogo(world, canvas);
  BuildMascot(world, canvas);

  LoadingBar* bar = BuildLoadingBar(world, canvas);
  bar->object().GetComponent<RectTransform>()->SetAnchoredPosition({0, -420});
  bar->object().SetActive(false);  // shown when the first check begins

  BuildDialog(world, canvas);
  canvas->AddComponent<StartControl>()->loadingBar = bar;
}

}  // namespace plumora
