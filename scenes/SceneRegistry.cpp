// The scene builders by name.

#include "scenes/Scenes.h"

namespace plumora {

void RegisterScenes(World& world, const SceneConfig& config) {
  // The lambda holds its own copy of config, so the caller's object may go before the scene is
  // built.
  world.RegisterScene(kStartScene, [config](World& w) { BuildStartScene(w, config); });
  world.RegisterScene(kMainMenuScene, [](World& w) { BuildMainMenuScene(w); });
  world.RegisterScene(kPlayScene, [](World& w) { BuildPlayScene(w); });
}

}  // namespace plumora
