// "PlayScene" as the flow needs it until its own screen exists: a background,
// a heading, a dialog, and a controller that ends the transition once the
// scene is shown (a scene that never does stays covered).

#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "scenes/SceneArt.h"
#include "scenes/Scenes.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

using namespace scene_art;

class SceneShown : public Component {
 public:
  void Start() override {
    if (SceneControl::Instance) SceneControl::Instance->CallEndLoadScene();
  }
};

Object* BuildScreen(World& world, const std::string& canvasName, const std::string& heading) {
  Object* canvas = MakeCanvas(world, canvasName, 0);
  FillImage(world, canvas, "Background", Gradient(Colours().skyTop, Colours().skyBottom))->raycastTarget = false;
  Label(world, canvas, "Heading", heading, 96, {0.5f, 1}, {1000, 160}, {0, -200})->bold = true;
  canvas->AddComponent<SceneShown>();
  return canvas;
}

}  // namespace

void BuildPlayScene(World& world) {
  Object* canvas = BuildScreen(world, "PlayCanvas", "Stage");
  Button* home = BuildTextButton(world, canvas, "Home", "Home", {360, 150}, Color::FromBytes(0xf7, 0xb8, 0xd2));
  home->object().GetComponent<RectTransform>()->SetAnchoredPosition({0, -300});
  home->onClick.AddSceneBinding([] {
    if (GameControl::Instance) GameControl::Instance->GoToMainMenu(nullptr);
  });
  BuildDialog(world, canvas);
}

void RegisterScenes(World& world, const SceneConfig& config) {
  world.RegisterScene(kStartScene, [config](World& w) { BuildStartScene(w, config); });
  world.RegisterScene(kMainMenuScene, [](World& w) { BuildMainMenuScene(w); });
  world.RegisterScene(kPlayScene, [](World& w) { BuildPlayScene(w); });
}

}  // namespace plumora
