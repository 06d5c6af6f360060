// The top bar and the column of character tabs.
//
// The camera button and the zoom slider belong to the view: their places
// ("CameraPlace", "ZoomPlace") are kept empty here for it to fill.

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

using namespace scene_art;

void BuildTopBar(World& world, Object* canvas, StageControl& stage) {
  const Theme& t = DefaultTheme();
  Object* bar = Panel(world, canvas, "TopBar", Place::TopStrip(t.topBar));

  Button* home = PillButton(world, bar, "Home", "\xE2\x8C\x82 Home", Place::At(Anchor::Left, {300, 130}, {t.margin, 0}),
                            t.glass, t.button.Sized(52));
  home->onClick.AddSceneBinding(Bind(&stage, &StageControl::GotoMainMenu));

  Panel(world, bar, "CameraPlace", Place::At(Anchor::Right, {150, 130}, {200, 0}));
  Panel(world, canvas, "ZoomPlace", Place::At(Anchor::TopRight, {130, 760}, {20, t.topBar + 20}));
}

void BuildCharacterColumn(World& world, Object* canvas, StageControl& stage) {
  const Theme& t = DefaultTheme();
  Object* column = Column(world, canvas, "CharacterTabs", Place::At(Anchor::TopLeft, {170, 900}, {20, t.topBar + 20}),
                          {.gap = 24, .fromStart = true});
  auto* group = column->AddComponent<TabGroup>();

  TabButtonLook look;
  look.name = "CharacterTab";
  look.size = {160, 160};
  look.icon = true;
  TabBtn* tabTemplate = TemplateTabButton(world, column, look);
  tabTemplate->tabGroup = Handle<TabGroup>(group);
  group->selectedTab = Handle<TabBtn>(tabTemplate);
  stage.characterGroup = Handle<TabGroup>(group);
}

}  // namespace plumora::play_scene
