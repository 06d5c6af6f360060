// The colour-mode panels: the palette buttons over the category and entry
// rows, the colour grid over the item box; both slide in with "Active". The
// colour-mode object holds the way back to dressing.

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

using namespace scene_art;

namespace {

Object* BottomPanel(World& world, Object* parent, const std::string& name, float bottom, float height) {
  Object* o = Panel(world, parent, name, Place::Fill());
  auto& rect = *o->GetComponent<RectTransform>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 0};
  rect.pivot = {0.5f, 0};
  rect.sizeDelta = {-40, height};
  rect.SetAnchoredPosition({0, bottom});
  Card(o, DefaultTheme().glass, 32, true);
  return o;
}

}  // namespace

void BuildColorPanels(World& world, Object* canvas, StageControl& stage) {
  const Theme& theme = DefaultTheme();
  Object* palettes = BottomPanel(world, canvas, "PalettePanel", kEntryBottom, 2 * kRow - 10);
  Object* paletteRow = Panel(world, palettes, "PaletteButtons", Place::Fill({20, 10, 220, 10}));
  auto* row = paletteRow->AddComponent<LayoutGroup>(LayoutKind::Grid);
  row->cellSize = {120, 120};
  row->spacing = {16, 16};
  auto* paletteAnimator = palettes->AddComponent<Animator>();

  Object* grid = BottomPanel(world, canvas, "ColorPanel", kItemBottom, kItemBox);
  Object* colors = Panel(world, grid, "ColorButtons", Place::Fill(Insets::All(10)));
  auto* cells = colors->AddComponent<LayoutGroup>(LayoutKind::Grid);
  cells->cellSize = {130, 130};
  cells->spacing = {14, 14};
  auto* gridAnimator = grid->AddComponent<Animator>();

  // The way back to dressing while colouring (the character tabs lead back too).
  Object* mode = Panel(world, palettes, "ColorMode", Place::At(Anchor::Right, {190, 190}, {16, 0}));
  Button* done = PillButton(world, mode, "Dress", "\xE2\x9C\x93 Dress", Place::Fill(), theme.affirm, theme.button.Sized(44));
  done->onClick.AddSceneBinding(Bind(&stage, &StageControl::GoToCustom));
  mode->SetActive(false);

  AddActiveClips(*paletteAnimator, {0, -120});
  AddActiveClips(*gridAnimator, {0, -120});
  stage.colorPanels = {Handle<Animator>(paletteAnimator), Handle<Animator>(gridAnimator)};
  stage.colorMode = mode->handle();
}

}  // namespace plumora::play_scene
