#pragma once
// The panels of "PlayScene", one builder each (PlayScene.cpp puts them
// together). Canvas units, y up; the bottom kBanner units stay free for the
// banner advertisement.
//
//   +--------------------------------+
//   | [home] (<)(>)(R)  [camera]  Z  |  top bar (the theme's topBar high)
//   | (c1)                           |  character tabs: a column, background last
//   | (bg)      the stage            |
//   |--------------------------------|  custom-mode panel: a column of rows above the banner
//   | [cat][cat][cat]                |    category tabs
//   | [entry][entry][odd]            |    entry tabs of the current category
//   | [slot][slot][slot]       [dice]|    paint slots, random-colour button
//   | [x][item][item][item]    [<][>]|    item box: take-off first, stepping buttons
//   |__________ banner ______________|
//
// Colour mode slides the category and entry rows away and the palette row and
// colour grid in; the paint-slot row stays.

#include "content/UpdateStage.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Animator.h"
#include "stage/ResetStage.h"
#include "stage/StageControl.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/look/LookStore.h"
#include "engine/ui/RectTransform.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

inline constexpr float kBanner = 150;
inline constexpr float kRow = 150;      // one row of tabs
inline constexpr float kItemBox = 330;  // the item box
// The panel's rows, top down: category tabs, entry tabs, paint slots, item box.
inline constexpr float kPanel = 3 * kRow + kItemBox;
// A window wider than tall (the canvas of the screen the scene is built on):
// the panels stand at the bottom right beside the stage instead of along
// the bottom, and the stage takes the rest of the screen.
inline bool Landscape() {
  Vec2 c = RectTransform::CanvasSize();
  return c.x > c.y;
}
// The width the panels take at the side in landscape (their backdrop included).
inline constexpr float kSidePanel = 1120;
// The canvas's height in landscape. The panels keep their portrait sizes at
// the side and need about 1290 of it (banner, panel, top bar), so the canvas
// is no higher than that allows: on a 16 : 9 window a unit is then as many
// pixels as on a 9 : 16 phone held upright (720 / 1440 = 540 / 1080), and
// every button is as big under the thumb.
inline constexpr float kLandscapeCanvasHeight = 1440;
// Where Shuffle and Code stand above the bottom edge: over the stage above
// the panel in portrait, in the stage's lower left corner in landscape (the
// character tabs hang from the top there).
inline float StageButtonsBottom() { return Landscape() ? kBanner : kBanner + kPanel; }
// Where the custom and colour panels stand.
inline Place PanelPlace() {
  return Landscape() ? Place::At(Anchor::BottomRight, {1080, kPanel}, {20, kBanner})
                     : Place::At(Anchor::Bottom, {1080, kPanel}, {0, kBanner});
}
// The world camera's height when the scene starts (world units); in
// landscape the view is centred on the character (no panel under it).
inline constexpr float kStageStartY = 0.8f;
inline constexpr float kLandscapeStartY = 0.0f;

// "Active" true slides the object in from `offset` and fades it in; false
// slides it out and lets presses through. Starts hidden.
void AddActiveClips(Animator& animator, Vec2 offset);
// A template tab button made by its prefab (so copies are rebuilt), inactive.
TabBtn* TemplateTabButton(World& world, Object* parent, const TabButtonLook& look);

// The stage download screen over the play area: title picture, the checking
// line, the download offer with its button, the loading bar.
void BuildDownloadScreen(World& world, Object* canvas, UpdateStage& screen);
// Home (asks "Go to main menu ?"), Undo and Redo of the look, Reset (the
// stage reset's question) and the places of the camera button and the zoom slider.
void BuildTopBar(World& world, Object* canvas, StageControl& stage, LookStore& look, ResetStage& reset);
// The column of character tabs with its template tab.
void BuildCharacterColumn(World& world, Object* canvas, StageControl& stage);
// The custom-mode panel: the template character menu, the paint-slot row and
// random-colour places, the item box with the take-off button and stepping buttons.
void BuildCustomPanel(World& world, Object* canvas, StageControl& stage);
// The colour-mode panels (palette row, colour grid) and the colour-mode object.
// \returns the palette service they make.
ColorControl& BuildColorPanels(World& world, Object* canvas, StageControl& stage);
// The Shuffle button at the stage's lower left, over the stage.
void BuildShuffle(World& world, Object* canvas, StageControl& stage, ColorControl& colors);
// The Code button beside it (the shown look as a share code), and a held
// look code put on once the stage is built.
void BuildCode(World& world, Object* canvas, StageControl& stage);
// The view: pan and zoom of `camera` inside the stage's bounds (a drag surface
// under every panel, the zoom slider in "ZoomPlace"), the camera button in
// "CameraPlace" with the capture camera and its panel, and the stage
// controller's advertisements. Call it after the other panels, before the dialog.
void BuildPlayView(World& world, Object* canvas, Camera& camera, StageControl& stage);

}  // namespace plumora::play_scene
