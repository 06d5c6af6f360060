// The top bar and the column of character tabs.
//
// The camera button and the zoom slider belong to the view: their places
// ("CameraPlace", "ZoomPlace") are kept empty here for it to fill.

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

using namespace scene_art;

void BuildTopBar(World& world, Object* canvas, StageControl& stage) {
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* bar = BuildBox(world, canvas, "TopBar");
  bar->GetComponent<RectTransform>()->AlongTop(kTopBar);

  Button* home = BuildTextButton(world, bar, "Home", "\xE2\x8C\x82 Home", {300, 130}, Color::FromBytes(255, 255, 255, 235));
  home->object().GetComponent<RectTransform>()->Place({0, 0.5f}, {300, 130}, {30, 0});
  home->object().Find("Label")->GetComponent<Text>()->fontSize = 52;
  home->onClick.AddSceneBinding(Bind(&stage, &StageControl::GotoMainMenu));

  Object* cameraPlace = BuildBox(world, bar, "CameraPlace");
  cameraPlace->GetComponent<RectTransform>()->Place({1, 0.5f}, {150, 130}, {-200, 0});
  Object* zoomPlace = BuildBox(world, canvas, "ZoomPlace");
  zoomPlace->GetComponent<RectTransform>()->Place({1, 1}, {130, 760}, {-20, -(kTopBar + 20)});
  (void)theme;
}

void BuildCharacterColumn(World& world, Object* canvas, StageControl& stage) {
  Object* column = BuildBox(world, canvas, "CharacterTabs");
  column->GetComponent<RectTransform>()->Place({0, 1}, {170, 900}, {20, -(kTopBar + 20)});
  auto* layout = column->AddComponent<LayoutGroup>(LayoutKind::Vertical);
  layout->spacing = {0, 24};
  auto* group = column->AddComponent<TabGroup>();

  TabButtonLook look;
  look.name = "CharacterTab";
  look.size = {160, 160};
  look.icon = true;
  TabBtn* tabTemplate = BuildTabButton(world, column, look);
  tabTemplate->object().GetComponent<RectTransform>()->Place({0, 1}, look.size);
  tabTemplate->tabGroup = Handle<TabGroup>(group);
  tabTemplate->object().SetActive(false);
  group->selectedTab = Handle<TabBtn>(tabTemplate);
  stage.characterGroup = Handle<TabGroup>(group);
}

}  // namespace plumora::play_scene
