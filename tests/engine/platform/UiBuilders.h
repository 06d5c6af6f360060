/*
 * Each builder creates a world object, gives it a RectTransform and adds what it should show or
 * do. The bigger ones are put together from the smaller: a button is a placed object with a filled
 * image and a Button, plus a stretched label as its child.
 */
#pragma once
// Small helpers for building interface trees in tests and the demo scene.

#include <string>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace plumora::testkit {

inline Object* UiObject(World& w, Object* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 pos = {}) {
  Object* o = w.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Place(anchor, size, pos);
  return o;
}

inline Object* Stretched(World& w, Object* parent, const std::string& name, float l = 0, float b = 0, float r = 0,
                         float t = 0) {
  Object* o = w.CreateObject(name, parent);
  o->AddComponent<RectTransform>()->Stretch(l, b, r, t);
  return o;
}

inline UiImage* Fill(Object* o, Color color, float radius = 0) {
  auto* img = o->AddComponent<UiImage>();
  img->color = color;
  img->cornerRadius = radius;
  return img;
}

// The label's object is stretched over the parent with no margins, so the alignment works within
// the parent's whole area.
inline Text* Label(World& w, Object* parent, const std::string& text, float size, Color color,
                   TextAlign align = TextAlign::Center, bool bold = false) {
  Object* o = Stretched(w, parent, "Label");
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->bold = bold;
  return t;
}

inline Button* MakeButton(World& w, Object* parent, const std::string& name, const std::string& text, Vec2 anchor,
                          Vec2 size, Vec2 pos, Color color, Color textColor = {1, 1, 1, 1}, float radius = 36) {
  Object* o = UiObject(w, parent, name, anchor, size, pos);
  Fill(o, color, radius);
  auto* b = o->AddComponent<Button>();
  // With an empty text the button gets no child at all, only its coloured image.
  if (!text.empty()) Label(w, o, text, 46, textColor, TextAlign::Center, true);
  return b;
}

inline Object* MakeCanvas(World& w, const std::string& name = "Canvas") {
  Object* c = w.CreateObject(name);
  c->AddComponent<Canvas>();
  // Margins are left at their defaults, and no parent is given, so the canvas is a root object.
  c->AddComponent<RectTransform>()->Stretch();
  return c;
}

}  // namespace plumora::testkit
