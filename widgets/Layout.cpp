/*
 * Builds interface objects out of a few layers. The Place factories turn sizes and margins into
 * anchors, pivot, size and offset, and Panel creates an object and applies them. Rows, columns,
 * labels and buttons start from Panel and add their components, so a change to Panel or ApplyTo
 * reaches them all.
 */
#include "widgets/Layout.h"

#include "widgets/FitToText.h"

namespace plumora {
namespace {

// Inward from the edges the anchor touches; a plain shift where it is centred.
float Inward(float anchor, float inset) { return anchor >= 1 ? -inset : inset; }

Object* Stacked(World& world, Object* parent, const std::string& name, const Place& place, const Stack& stack,
                LayoutKind kind) {
  Object* o = Panel(world, parent, name, place);
  auto* layout = o->AddComponent<LayoutGroup>(kind);
  bool row = kind == LayoutKind::Horizontal;
  // The gap applies only along the stacking axis, and fit below likewise sets only that axis.
  layout->spacing = row ? Vec2{stack.gap, 0} : Vec2{0, stack.gap};
  layout->padding = {stack.padding.left, stack.padding.right, stack.padding.top, stack.padding.bottom};
  layout->centerChildren = stack.centre;
  layout->runFromStart = stack.fromStart;
  (row ? layout->fitWidth : layout->fitHeight) = stack.fit;
  return o;
}

}  // namespace

const Theme& DefaultTheme() {
  static const Theme theme;
  return theme;
}

Place Place::At(Vec2 anchor, Vec2 size, Vec2 inset) {
  Place p;
  // With the pivot equal to the anchor, the element's own corner or edge lies on the parent's
  // matching one. At(Anchor::TopRight, s, {20, 30}) then gives the offset (-20, -30), down and
  // left into the parent.
  p.anchorMin = p.anchorMax = p.pivot = anchor;
  p.size = size;
  p.offset = {Inward(anchor.x, inset.x), Inward(anchor.y, inset.y)};
  return p;
}

Place Place::Fill(Insets insets) {
  Place p;
  p.anchorMin = {0, 0};
  p.anchorMax = {1, 1};
  // The size is relative to the parent, and the offset shifts the centre by half the difference of
  // the insets. With left 20 and right 40 in a parent 1000 wide, the size is -60 and the offset
  // -10: 940 wide around 490, from 20 to 960.
  p.size = {-(insets.left + insets.right), -(insets.bottom + insets.top)};
  p.offset = {(insets.left - insets.right) / 2, (insets.bottom - insets.top) / 2};
  return p;
}

Place Place::Band(float width, float bottom, float top) {
  Place p;
  p.anchorMin = {0.5f, 0};
  p.anchorMax = {0.5f, 1};
  p.size = {width, -(bottom + top)};
  p.offset = {0, (bottom - top) / 2};
  return p;
}

Place Place::TopStrip(float height) {
  Place p;
  p.anchorMin = {0, 1};
  p.anchorMax = {1, 1};
  // The pivot on the top edge keeps that edge in place when the height changes, so the strip grows
  // downward.
  p.pivot = {0.5f, 1};
  p.size = {0, height};
  return p;
}

void Place::ApplyTo(RectTransform& rect) const {
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.pivot = pivot;
  rect.sizeDelta = size;
  rect.SetAnchoredPosition(offset);
}

Object* Panel(World& world, Object* parent, const std::string& name, const Place& place) {
  Object* o = world.CreateObject(name, parent);
  place.ApplyTo(*o->AddComponent<RectTransform>());
  return o;
}

Object* Row(World& world, Object* parent, const std::string& name, const Place& place, const Stack& stack) {
  return Stacked(world, parent, name, place, stack, LayoutKind::Horizontal);
}

Object* Column(World& world, Object* parent, const std::string& name, const Place& place, const Stack& stack) {
  return Stacked(world, parent, name, place, stack, LayoutKind::Vertical);
}

UiImage* Card(Object* object, Color color, float radius, bool takesPointer) {
  auto* image = object->AddComponent<UiImage>();
  image->color = color;
  image->cornerRadius = radius;
  image->raycastTarget = takesPointer;
  return image;
}

UiImage* Picture(Object* object, Color tint) {
  UiImage* image = Card(object, tint, 0, false);
  image->preserveAspect = true;
  return image;
}

Text* Label(World& world, Object* parent, const std::string& name, const std::string& text, const TextStyle& style,
            const Place& place) {
  Object* o = Panel(world, parent, name, place);
  auto* label = o->AddComponent<Text>();
  label->text = text;
  label->fontSize = style.size;
  label->bold = style.bold;
  label->color = style.color;
  label->alignment = style.align;
  label->wrap = style.wrap;
  return label;
}

Text* TextBlock(World& world, Object* parent, const std::string& name, const std::string& text,
                const TextStyle& style, float width) {
  // The label starts empty and without height; SetText then fills and measures it. height must be
  // set first, because SetText fits at once. The text wraps at the width only when the style has
  // wrap set.
  Text* label = Label(world, parent, name, "", style, Place::Flow({width, 0}));
  auto* fit = label->object().AddComponent<FitToText>();
  fit->label = Handle<Text>(label);
  fit->height = true;
  fit->SetText(text);
  return label;
}

Button* PillButton(World& world, Object* parent, const std::string& name, const std::string& label,
                   const Place& place, Color color, const TextStyle& style) {
  World::BuildScope scope(world);
  Object* o = Panel(world, parent, name, place);
  // Half the height rounds the ends fully: a 600 by 160 button gets a radius of 80. This needs a
  // place with fixed anchors, since in a stretched one size.y is not the height.
  Card(o, color, place.size.y / 2, true);
  auto* button = o->AddComponent<Button>();
  Label(world, o, "Label", label, style, Place::Fill());
  return button;
}

// The glyph's bottom inset of 8 makes its rectangle 8 shorter and raises its centre by 4.
Button* RoundButton(World& world, Object* parent, const std::string& name, const std::string& glyph,
                    const Place& place, Color disc, const TextStyle& style) {
  World::BuildScope scope(world);
  Object* o = Panel(world, parent, name, place);
  // The radius comes from the width alone, so the place should be square to give a circle.
  Card(o, disc, place.size.x / 2, true);
  auto* button = o->AddComponent<Button>();
  // Glyphs sit a little low in their line box.
  Label(world, o, "Glyph", glyph, style.OneLine(), Place::Fill({0, 8, 0, 0}));
  return button;
}

}  // namespace plumora
