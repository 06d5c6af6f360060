#pragma once
// The game's three scenes. RegisterScenes adds their builders to a world; the
// start scene is the first scene and is loaded by name kStartScene.
//
// Each builder makes the objects, templates, layout and bindings that the
// scene's components expect to find set in the scene.

#include <string>

#include "content/SceneNames.h"
#include "engine/core/World.h"

namespace plumora {

class AdLayer;

struct SceneConfig {
  // The content server's base address (the folder whose last segment is "plumora-4").
  std::string contentAddress;
  // Off: no advertisement of any format is loaded or shown.
  bool ads = true;
  std::string bannerAdUnit = "house-banner";
  std::string interstitialAdUnit = "house-interstitial";
  std::string appOpenAdUnit = "house-app-open";
  // The advertising layer; null: the house advertisements. It must outlive the run.
  AdLayer* adLayer = nullptr;
};

void RegisterScenes(World& world, const SceneConfig& config);

// The builders, for tests that build one scene on its own.
void BuildStartScene(World& world, const SceneConfig& config);
void BuildMainMenuScene(World& world);
void BuildPlayScene(World& world);

}  // namespace plumora
