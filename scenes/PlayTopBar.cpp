// The top bar and the column of character tabs.
//
// The camera button and the zoom slider belong to the view: their places
// ("CameraPlace", "ZoomPlace") are kept empty here for it to fill. Undo and
// Redo follow the look's history (dimmed when there is nothing to do); Reset
// asks the stage reset's question.

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "stage/ResetStage.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/look/LookStore.h"
#include "wardrobe/look/ShareCode.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

using namespace scene_art;

void BuildTopBar(World& world, Object* canvas, StageControl& stage, LookStore& look, ResetStage& reset) {
  const Theme& t = DefaultTheme();
  Object* bar = Panel(world, canvas, "TopBar", Place::TopStrip(t.topBar));

  Button* home = PillButton(world, bar, "Home", "\xE2\x8C\x82 Home", Place::At(Anchor::Left, {300, 130}, {t.margin, 0}),
                            t.glass, t.button.Sized(52));
  home->onClick.AddSceneBinding(Bind(&stage, &StageControl::GotoMainMenu));

  // Between Home and the camera: undo, redo, reset.
  const float step = 125;
  const float first = t.margin + 300 + 24;
  auto round = [&](const char* name, const char* glyph, int k) {
    return RoundButton(world, bar, name, glyph, Place::At(Anchor::Left, {112, 112}, {first + k * step, 0}), t.glass,
                       t.button.Sized(60));
  };
  Button* undo = round("Undo", "\xE2\x86\xB6", 0);   // U+21B6
  Button* redo = round("Redo", "\xE2\x86\xB7", 1);   // U+21B7
  Button* again = round("Reset", "\xE2\x86\xBA", 2);  // U+21BA
  undo->onClick.AddSceneBinding(Bind(&look, &LookStore::Undo));
  redo->onClick.AddSceneBinding(Bind(&look, &LookStore::Redo));
  again->onClick.AddSceneBinding(Bind(&reset, &ResetStage::AskReset));
  undo->interactable = redo->interactable = false;
  for (Button* b : {undo, redo, again}) {
    b->object().SetActive(false);
    stage.shownWhenBuilt.push_back(b->object().handle());
  }
  Handle<Button> undoHandle(undo), redoHandle(redo);
  Handle<LookStore> lookHandle(&look);
  look.onHistoryChanged.AddSceneBinding([undoHandle, redoHandle, lookHandle] {
    LookStore* store = lookHandle.get();
    if (!store) return;
    if (Button* b = undoHandle.get()) b->interactable = store->CanUndo();
    if (Button* b = redoHandle.get()) b->interactable = store->CanRedo();
  });

  Panel(world, bar, "CameraPlace", Place::At(Anchor::Right, {150, 130}, {200, 0}));
  // In landscape the slider stands at the stage's right edge, beside the
  // side panel, which leaves no column free for it.
  const float zoomRight = Landscape() ? kSidePanel + 20 : 20;
  Panel(world, canvas, "ZoomPlace", Place::At(Anchor::TopRight, {130, 760}, {zoomRight, t.topBar + 20}));
}

void BuildShuffle(World& world, Object* canvas, StageControl& stage, ColorControl& colors) {
  const Theme& t = DefaultTheme();
  Button* shuffle = RoundButton(world, canvas, "Shuffle", "\xE2\x87\x84",  // the crossing arrows U+21C4
                                Place::At(Anchor::BottomLeft, {130, 130}, {20, StageButtonsBottom() + 30}), t.glass,
                                t.button.Sized(76));
  shuffle->onClick.AddSceneBinding(Bind(&colors, &ColorControl::Shuffle));
  shuffle->object().SetActive(false);
  stage.shownWhenBuilt.push_back(shuffle->object().handle());
}

void BuildCode(World& world, Object* canvas, StageControl& stage) {
  const Theme& t = DefaultTheme();
  Button* code = PillButton(world, canvas, "Code", "Code", Place::At(Anchor::BottomLeft, {170, 110}, {170, StageButtonsBottom() + 40}),
                            t.glass, t.button.Sized(48));
  code->onClick.AddSceneBinding([] { share_code::ShowCode(); });
  code->object().SetActive(false);
  stage.shownWhenBuilt.push_back(code->object().handle());
  stage.lookOnBuild = [] { return share_code::ApplyHeld(); };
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
