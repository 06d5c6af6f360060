#pragma once
// The scene builders' vocabulary: where an element goes (Place), rows and
// columns that stack their children with gaps (Row, Column), labels and
// cards in the theme's looks (Label, TextBlock, Card), and the theme itself
// (widgets/Theme.h). Positions come from the stacking and from anchors, not
// from typed offsets; the only numbers a scene writes are sizes, gaps and
// margins, mostly the theme's.
//
// A scene builder is one function per panel. Each takes its parent and
// returns a small struct of the handles the controllers need; the scene's
// top function hands them to the controllers' fields:
//
//   struct StageView { UiImage* title; UiImage* cover; Button* play; };
//   StageView BuildStageView(World& world, Object* canvas) {
//     const Theme& t = DefaultTheme();
//     Object* column = Column(world, canvas, "StageView", Place::At(Anchor::Top, {1080, 0}, {0, 170}),
//                             {.gap = t.gap, .fit = true});
//     StageView v;
//     v.title = Picture(Panel(world, column, "TitleImg", Place::Flow({900, 240})));
//     v.cover = Picture(Panel(world, column, "CoverImg", Place::Flow({680, 840})));
//     v.play = PillButton(world, column, "Play", "PLAY", Place::Flow({600, 160}), t.accent, t.button);
//     return v;
//   }
//   void BuildMainMenuScene(World& world) {
//     ...
//     StageView view = BuildStageView(world, canvas);
//     view.play->onClick.AddSceneBinding(Bind(menu, &MainMenu::CallPlay));
//     menu->titleImg = Handle<UiImage>(view.title);
//   }
//
// Children of a Row or Column are placed with Place::Flow (their size; the
// stack moves them). A template is a Prefab (engine/core/Prefab.h) whose
// build function uses this same vocabulary; a builder that makes a template
// instantiates the prefab once, keeps the copy inactive and hands it to the
// controller's template field. Controllers copy it with World::Instantiate;
// every copy is built again by the prefab, so bindings made inside refer to
// the copy, and references captured by the prefab (the group every copy
// joins) are shared:
//
//   Prefab EntryTab(Handle<TabGroup> group) {
//     return [group](World& world, Object* parent) {
//       TabBtn* tab = BuildTabButton(world, parent, {.name = "EntryTab", .icon = true});
//       tab->tabGroup = group;
//       return &tab->object();
//     };
//   }
//   Object* tmpl = EntryTab(Handle<TabGroup>(entries)).Instantiate(world, row);
//   tmpl->SetActive(false);
//   entries->selectedTab = Handle<TabBtn>(tmpl->GetComponent<TabBtn>());
//
// Sizes that follow text are FitToText's (widgets/FitToText.h), refitted by
// an event, never per frame.
//
// Ownership: every object belongs to its parent (a root when null).
// \threadsafety main thread only.

#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "widgets/Theme.h"

namespace plumora {

// Points of a parent's rectangle, as fractions (y up).
namespace Anchor {
inline constexpr Vec2 TopLeft{0, 1};
inline constexpr Vec2 Top{0.5f, 1};
inline constexpr Vec2 TopRight{1, 1};
inline constexpr Vec2 Left{0, 0.5f};
inline constexpr Vec2 Centre{0.5f, 0.5f};
inline constexpr Vec2 Right{1, 0.5f};
inline constexpr Vec2 BottomLeft{0, 0};
inline constexpr Vec2 Bottom{0.5f, 0};
inline constexpr Vec2 BottomRight{1, 0};
}  // namespace Anchor

// Distances in from the four edges of a parent.
struct Insets {
  float left = 0, bottom = 0, right = 0, top = 0;
  static Insets All(float d) { return {d, d, d, d}; }
};

// Where an element sits in its parent.
struct Place {
  Vec2 anchorMin = Anchor::Centre;
  Vec2 anchorMax = Anchor::Centre;
  Vec2 pivot = Anchor::Centre;
  Vec2 size{100, 100};  // the size (fixed anchors) or the size beyond the anchored area
  Vec2 offset{0, 0};    // the anchored position: from the anchor, x right, y up

  // A fixed size at an anchor of the parent, the element's own matching
  // point on it: At(Anchor::TopRight, s) puts the element in the corner.
  // `inset` moves it inward from the edges the anchor touches (a margin:
  // At(Anchor::Top, s, {0, 170}) hangs 170 below the top edge); along an
  // axis where the anchor is centred it is a plain shift (x right, y up).
  static Place At(Vec2 anchor, Vec2 size, Vec2 inset = {0, 0});
  // Stretched over the parent, `insets` in from its edges.
  static Place Fill(Insets insets = {});
  // A child of a Row or Column: only its size counts; the stack places it.
  static Place Flow(Vec2 size) { return At(Anchor::TopLeft, size); }
  // A band `width` wide, centred across the parent and stretched over its
  // height less `bottom` and `top` (a panel that stays phone-wide on a
  // landscape window).
  static Place Band(float width, float bottom, float top);
  // A strip as wide as the parent hanging from its top (0: a stack grows it).
  static Place TopStrip(float height);

  void ApplyTo(RectTransform& rect) const;
};

// How a Row or Column stacks its children.
struct Stack {
  float gap = 0;         // between neighbours
  Insets padding{};      // inside the stack's own rectangle
  bool centre = true;     // centre the children across the stack, and the run along it when the stack is longer
  bool fromStart = false; // with centre: the run starts at the stack's top (left) instead
  bool fit = false;      // the stack's length follows its children (it grows away from its pivot)
};

// An empty interface element (a rectangle, nothing drawn).
Object* Panel(World& world, Object* parent, const std::string& name, const Place& place);
// Children stacked left to right / top to bottom, in the order they are made.
Object* Row(World& world, Object* parent, const std::string& name, const Place& place, const Stack& stack = {});
Object* Column(World& world, Object* parent, const std::string& name, const Place& place, const Stack& stack = {});

// A rounded rectangle drawn on the object's rectangle; `takesPointer`
// makes it catch presses (a backdrop, a button's face).
UiImage* Card(Object* object, Color color, float radius, bool takesPointer = false);
// A picture on the object, fitted inside its rectangle with its shape kept.
UiImage* Picture(Object* object, Color tint = {1, 1, 1, 1});
// A label of a fixed rectangle.
Text* Label(World& world, Object* parent, const std::string& name, const std::string& text, const TextStyle& style,
            const Place& place);
// A label `width` wide whose height follows its text (wrapped at the width,
// measured with the fonts it is drawn with), for a Column. SetText on its
// FitToText keeps it fitted when the text changes later.
Text* TextBlock(World& world, Object* parent, const std::string& name, const std::string& text,
                const TextStyle& style, float width);

// A pill-shaped button with a centred label "Label"; the click is the caller's.
Button* PillButton(World& world, Object* parent, const std::string& name, const std::string& label,
                   const Place& place, Color color, const TextStyle& style);
// A round button showing one glyph "Glyph"; `place.size.x` is its diameter.
Button* RoundButton(World& world, Object* parent, const std::string& name, const std::string& glyph,
                    const Place& place, Color disc, const TextStyle& style);

}  // namespace plumora
