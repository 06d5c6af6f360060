// "PlayScene": the world camera over the stage, the controller object (stage
// controller and stage download screen), the stage reset, and the canvas with
// the panels of PlayPanels.h, the dialog last so that it covers them all.

#include "engine/core/Prefab.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "scenes/Scenes.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/WardrobeControls.h"
#include "wardrobe/look/LookStore.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace play_scene {

namespace {

// Where a sliding panel rests when shown, and where it hides.
class SlidePlace : public Component {
 public:
  Vec2 rest;
  Vec2 offset;
  std::unique_ptr<Component> Clone() const override {
    auto c = std::make_unique<SlidePlace>();
    c->rest = rest;
    c->offset = offset;
    return c;
  }
};

AnimClip Slide(bool in) {
  AnimClip clip;
  clip.duration = 0.25f;
  clip.apply = [in](Object& self, float t) {
    float shown = in ? t : 1 - t;
    if (auto* group = self.GetComponent<CanvasGroup>()) {
      group->alpha = shown;
      group->blocksRaycasts = in;
    }
    auto* place = self.GetComponent<SlidePlace>();
    auto* rect = self.GetComponent<RectTransform>();
    if (place && rect) {
      float ease = 1 - (1 - shown) * (1 - shown);
      rect->SetAnchoredPosition({place->rest.x + place->offset.x * (1 - ease), place->rest.y + place->offset.y * (1 - ease)});
    }
  };
  return clip;
}

}  // namespace

TabBtn* TemplateTabButton(World& world, Object* parent, const TabButtonLook& look) {
  Prefab prefab([look](World& w, Object* p) { return &BuildTabButton(w, p, look)->object(); });
  Object* tab = prefab.Instantiate(world, parent);
  tab->SetActive(false);
  return tab->GetComponent<TabBtn>();
}

void AddActiveClips(Animator& animator, Vec2 offset) {
  Object& o = animator.object();
  auto* place = o.AddComponent<SlidePlace>();
  place->offset = offset;
  if (auto* rect = o.GetComponent<RectTransform>()) {
    place->rest = rect->anchoredPosition();
    rect->SetAnchoredPosition({place->rest.x + offset.x, place->rest.y + offset.y});
  }
  auto* group = o.GetComponent<CanvasGroup>();
  if (!group) group = o.AddComponent<CanvasGroup>();
  group->alpha = 0;
  group->blocksRaycasts = false;
  animator.AddBoolClip("Active", true, Slide(true));
  animator.AddBoolClip("Active", false, Slide(false));
}

}  // namespace play_scene

void BuildPlayScene(World& world) {
  using namespace play_scene;
  using namespace scene_art;
  Screen::SetWideCanvasHeight(kLandscapeCanvasHeight);

  // The stage is seen above the panels, where nothing covers it: the whole
  // character shows while it is dressed. The camera starts high enough that
  // the top bar leaves a hat or crown alone, with the feet above the panel.
  Object* view = world.CreateObject("Main Camera");
  view->localPosition = {0, kStageStartY, -10};
  auto* camera = view->AddComponent<Camera>();
  camera->orthographicSize = 7.15f;
  camera->backgroundColor = Color::FromBytes(0xfd, 0xf1, 0xf6);
  // It reaches under the panel's rounded corners, which show the stage.
  // (The canvas of the screen the scene is built on: the panels keep their
  // height in units, so on a taller screen they take a smaller part of it.)
  const Vec2 canvasSize = RectTransform::CanvasSize();
  const float below = (kBanner + kPanel - DefaultTheme().cardRadius) / canvasSize.y;
  camera->rect = {0, below, 1, 1 - below};
  // In landscape the stage takes the screen's whole height beside the side
  // panel (the banner lies over its foot), a view about as wide as the
  // background is for that height.
  if (Landscape()) {
    const float side = (kSidePanel - DefaultTheme().cardRadius) / canvasSize.x;
    camera->rect = {0, 0, 1 - side, 1};
    view->localPosition.y = kLandscapeStartY;
  }

  Object* controller = world.CreateObject("StageControl");
  auto* stage = controller->AddComponent<StageControl>();
  auto* screen = controller->AddComponent<UpdateStage>();
  screen->addAssetsList = BindTo(stage, [](StageControl& s, std::vector<std::string> names) { s.AddAssetsList(std::move(names)); });
  screen->getReady = Bind(stage, &StageControl::GetReady);
  stage->controls = std::make_shared<WardrobeControls>();
  auto* reset = world.CreateObject("ResetStage")->AddComponent<ResetStage>();
  // What the player makes: its store, whose undo steps cover a whole reset.
  auto* look = world.CreateObject("LookStore")->AddComponent<LookStore>();
  reset->onResetBegin.AddSceneBinding(Bind(look, &LookStore::BeginStep));
  reset->onResetEnd.AddSceneBinding(Bind(look, &LookStore::EndStep));

  Object* canvas = MakeCanvas(world, "PlayCanvas", 0);
  BuildCustomPanel(world, canvas, *stage);
  ColorControl& colors = BuildColorPanels(world, canvas, *stage);
  // After an undo or redo the panels show the look afresh.
  look->onRestored.AddSceneBinding(Bind(&colors, &ColorControl::RefreshPanel));
  BuildCharacterColumn(world, canvas, *stage);
  BuildDownloadScreen(world, canvas, *screen);
  BuildTopBar(world, canvas, *stage, *look, *reset);
  // Over the stage, under the capture panel that the view adds.
  BuildShuffle(world, canvas, *stage, colors);
  BuildCode(world, canvas, *stage);
  BuildPlayView(world, canvas, *camera, *stage);
  BuildDialog(world, canvas);
}

}  // namespace plumora
