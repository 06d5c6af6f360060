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

// A card that slides inside its place in the column, 20 in from the sides.
Object* SlidingCard(World& world, Object* column, const std::string& name, float height) {
  Object* place = Panel(world, column, name + "Place", Place::Flow({1080, height}));
  Object* card = Panel(world, place, name, Place::Fill({20, 0, 20, 10}));
  Card(card, DefaultTheme().glass, 32, true);
  return card;
}

}  // namespace

void BuildColorPanels(World& world, Object* canvas, StageControl& stage) {
  const Theme& theme = DefaultTheme();
  // Over the custom panel's rows: the palettes over the category and entry
  // rows, the paint-slot row left uncovered, the colour grid over the item box.
  Object* column = Column(world, canvas, "ColorPanels", Place::At(Anchor::Bottom, {1080, kPanel}, {0, kBanner}),
                          {.fromStart = true});
  Object* palettes = SlidingCard(world, column, "PalettePanel", 2 * kRow);
  Object* paletteRow = Panel(world, palettes, "PaletteButtons", Place::Fill({20, 10, 220, 10}));
  auto* row = paletteRow->AddComponent<LayoutGroup>(LayoutKind::Grid);
  row->cellSize = {120, 120};
  row->spacing = {16, 16};
  auto* paletteAnimator = palettes->AddComponent<Animator>();

  Panel(world, column, "SlotGap", Place::Flow({1080, kRow}));
  Object* grid = SlidingCard(world, column, "ColorPanel", kItemBox);
  Object* colors = Panel(world, grid, "ColorButtons", Place::Fill(Insets::All(10)));
  auto* cells = colors->AddComponent<LayoutGroup>(LayoutKind::Grid);
  cells->cellSize = {130, 130};
  cells->spacing = {14, 14};
  auto* gridAnimator = grid->AddComponent<Animator>();

  // The way back to dressing while colouring (the character tabs lead back too).
  Object* mode = Panel(world, palettes, "ColorMode", Place::At(Anchor::Right, {210, 140}, {30, 0}));
  Button* done = PillButton(world, mode, "Dress", "\xE2\x9C\x93 Dress", Place::Fill(), theme.affirm, theme.button.Sized(44));
  done->onClick.AddSceneBinding(Bind(&stage, &StageControl::GoToCustom));
  mode->SetActive(false);

  AddActiveClips(*paletteAnimator, {0, -120});
  AddActiveClips(*gridAnimator, {0, -120});
  stage.colorPanels = {Handle<Animator>(paletteAnimator), Handle<Animator>(gridAnimator)};
  stage.colorMode = mode->handle();
}

}  // namespace plumora::play_scene
