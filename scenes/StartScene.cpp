// The start scene: the objects that live for the whole run (the content store,
// the game state, the scene transition cover) and the start screen itself
// (background, logo, mascot, loading bar, dialog) with its StartControl.

#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "content/StartControl.h"
#include "engine/ui/Animator.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "scenes/SceneArt.h"
#include "scenes/Scenes.h"
#include "view/AdControl.h"
#include "view/HouseAds.h"
#include "widgets/Layout.h"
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

// The advertising controller and, unless the scene is given another layer,
// the house advertisements with their canvas above every scene.
AdControl* BuildAdvertising(World& world, Object* services, const SceneConfig& config) {
  auto* ads = services->AddComponent<AdControl>();
  ads->_adUnitIdBanner = config.bannerAdUnit;
  ads->_adUnitIdPre = config.interstitialAdUnit;
  ads->_adUnitId_OpenApp = config.appOpenAdUnit;
  if (!config.ads) return ads;
  if (config.adLayer) {
    ads->layer = config.adLayer;
    return ads;
  }
  Object* canvas = MakeCanvas(world, "Ads", HouseAds::kSortOrder);
  world.DontDestroyOnLoad(canvas);
  auto* house = services->AddComponent<HouseAds>();
  house->canvas = canvas->handle();
  ads->layer = &house->layer();
  return ads;
}

// The logo card: the name, a line under it and four little colour dots.
void BuildLogo(World& world, Object* column) {
  const Theme& t = DefaultTheme();
  Object* logo = Column(world, column, "Logo", Place::Flow({900, 560}), {.padding = {.top = 90}, .fromStart = true});
  Card(logo, t.haze, 80);
  Label(world, logo, "Name", "Plumora", t.display.Sized(170), Place::Flow({860, 240}));
  Label(world, logo, "Tagline", "dress up \xC2\xB7 colour \xC2\xB7 share", t.body.Sized(52).Coloured(t.inkSoft),
        Place::Flow({860, 90}));
  Object* dots = Row(world, logo, "Dots", Place::Flow({860, 56}), {.gap = 24});
  for (Color c : {t.fill, Color::FromBytes(0xb8, 0xd8, 0xf5), Color::FromBytes(0xc9, 0xe8, 0xb5),
                  Color::FromBytes(0xff, 0xd8, 0x9c)})
    Card(Panel(world, dots, "Dot", Place::Flow({56, 56})), Color{1, 1, 1, 1}, 0)->sprite = Disc(c);
}

// A little round mascot between the logo and the loading bar: a face with big
// eyes, their shines, rosy cheeks and a bow.
void BuildMascot(World& world, Object* column) {
  const Theme& t = DefaultTheme();
  Object* m = Panel(world, column, "Mascot", Place::Flow({300, 300}));
  const Color white = t.white;
  const DiscArt parts[] = {
      {{0, 0}, 300, t.ink},                                   // outline
      {{0, 0}, 284, Color::FromBytes(0xff, 0xe9, 0xdc)},      // face
      {{-62, 8}, 78, t.ink},                                  // eyes
      {{62, 8}, 78, t.ink},
      {{-50, 24}, 26, white},                                 // shines
      {{74, 24}, 26, white},
      {{-72, -6}, 14, Color::FromBytes(255, 255, 255, 200)},
      {{52, -6}, 14, Color::FromBytes(255, 255, 255, 200)},
      {{-104, -52}, 56, Color::FromBytes(0xf7, 0xa9, 0xc8, 170)},  // cheeks
      {{104, -52}, 56, Color::FromBytes(0xf7, 0xa9, 0xc8, 170)},
      {{0, -58}, 22, Color::FromBytes(0xc9, 0x5b, 0x7e)},     // mouth
      {{-52, 140}, 92, t.accent},                             // bow
      {{52, 140}, 92, t.accent},
      {{0, 136}, 46, t.affirm},
  };
  Discs(world, m, "Part", parts);
}

// The start screen's column, around the middle of the screen: the logo card,
// the mascot and the loading bar's slot. The transition cover builds the same
// column with room left for the mascot and the bar, so that its logo lies
// exactly over the start screen's: one logo, in one place.
struct StartColumn {
  Object* column = nullptr;
  Object* barSlot = nullptr;  // the bar keeps its place while hidden, so nothing moves when it shows
};

StartColumn BuildStartColumn(World& world, Object* parent, bool withArt) {
  StartColumn c;
  c.column = Column(world, parent, "Middle", Place::At(Anchor::Centre, {1080, 0}, {0, 48}),
                    {.gap = 2 * DefaultTheme().gap, .fit = true});
  BuildLogo(world, c.column);
  if (withArt)
    BuildMascot(world, c.column);
  else
    Panel(world, c.column, "MascotRoom", Place::Flow({300, 300}));
  c.barSlot = Panel(world, c.column, "BarSlot", Place::Flow({800, 130}));
  return c;
}

// The transition cover: a full-screen canvas above every scene, kept across
// scene switches, hidden until the first switch.
Animator* BuildTransition(World& world, Object* canvas) {
  const Theme& t = DefaultTheme();
  UiImage* cover = FillImage(world, canvas, "Cover", Gradient(t.cover, t.skyBottom));
  cover->raycastTarget = true;  // nothing under the cover reacts while it shows
  Object* o = &cover->object();
  o->AddComponent<CanvasGroup>()->alpha = 0;
  BuildStartColumn(world, o, false);
  auto* animator = o->AddComponent<Animator>();
  animator->AddTriggerClip("Start", Fade(true));
  animator->AddTriggerClip("End", Fade(false));
  o->SetActive(false);
  return animator;
}

// Soft round shapes drifting in the background.
void BuildBubbles(World& world, Object* canvas) {
  const DiscArt bubbles[] = {
      {{-380, 760}, 260, Color::FromBytes(255, 255, 255, 110)}, {{400, 640}, 180, Color::FromBytes(255, 255, 255, 90)},
      {{-380, -760}, 200, Color::FromBytes(255, 214, 232, 150)}, {{360, -620}, 320, Color::FromBytes(214, 206, 255, 120)},
      {{-430, 80}, 120, Color::FromBytes(255, 255, 255, 100)},   {{440, 180}, 90, Color::FromBytes(255, 236, 200, 150)},
  };
  Discs(world, canvas, "Bubble", bubbles);
}

}  // namespace

void BuildStartScene(World& world, const SceneConfig& config) {
  Screen::SetWideCanvasHeight(RectTransform::kReferenceSize.y);
  // What lives for the whole run.
  Object* services = world.CreateObject("Services");
  world.DontDestroyOnLoad(services);
  services->AddComponent<DataStorage>()->address = config.contentAddress;
  services->AddComponent<GameControl>();
  Object* transition = MakeCanvas(world, "Transition", 1000);
  world.DontDestroyOnLoad(transition);
  auto* scenes = transition->AddComponent<SceneControl>();
  scenes->transition = BuildTransition(world, transition);
  // Each uncovering ends with a fresh banner.
  scenes->onUncovered.AddSceneBinding(Bind(BuildAdvertising(world, services, config), &AdControl::LoadBanner));

  // The start screen: the logo, the mascot and the loading bar in one column.
  Object* canvas = MakeCanvas(world, "StartCanvas", 0);
  Sky(world, canvas);
  BuildBubbles(world, canvas);
  LoadingBar* bar = BuildLoadingBar(world, BuildStartColumn(world, canvas, true).barSlot);
  bar->object().SetActive(false);  // shown when the first check begins

  // The dialog rests above the banner's strip, below the mascot: the logo's
  // name and the mascot's face stay in view on every screen shape, and a
  // longer message grows the card upward into the free space.
  const Theme& t = DefaultTheme();
  BuildDialog(world, canvas, Place::At(Anchor::Bottom, {860, 0}, {0, t.bannerSpace + t.margin}));
  canvas->AddComponent<StartControl>()->loadingBar = bar;
}

}  // namespace plumora
