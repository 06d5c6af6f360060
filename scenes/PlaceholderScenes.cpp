// "PlayScene" as the flow needs it until its own screen exists: a background,
// a heading, a dialog, and a controller that ends the transition once the
// scene is shown (a scene that never does stays covered).

#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "scenes/SceneArt.h"
#include "scenes/Scenes.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

using namespace scene_art;

class SceneShown : public Component {
 public:
  void Start() override {
    if (SceneControl* flow = SceneControl::Get()) flow->CallEndLoadScene();
  }
};

}  // namespace

void BuildPlayScene(World& world) {
  const Theme& t = DefaultTheme();
  Object* canvas = MakeCanvas(world, "PlayCanvas", 0);
  Sky(world, canvas);
  canvas->AddComponent<SceneShown>();
  Object* column = Column(world, canvas, "Middle", Place::At(Anchor::Top, {1080, 0}, {0, 200}), {.gap = 2 * t.gap, .fit = true});
  Label(world, column, "Heading", "Stage", t.heading.Sized(96), Place::Flow({1000, 160}));
  Button* home = PillButton(world, column, "Home", "Home", Place::Flow({360, 150}), t.affirm, t.button);
  home->onClick.AddSceneBinding([] {
    if (GameControl* game = GameControl::Get()) game->GoToMainMenu(nullptr);
  });
  BuildDialog(world, canvas);
}

void RegisterScenes(World& world, const SceneConfig& config) {
  world.RegisterScene(kStartScene, [config](World& w) { BuildStartScene(w, config); });
  world.RegisterScene(kMainMenuScene, [](World& w) { BuildMainMenuScene(w); });
  world.RegisterScene(kPlayScene, [](World& w) { BuildPlayScene(w); });
}

}  // namespace plumora
