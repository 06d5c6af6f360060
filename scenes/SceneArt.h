#pragma once
// Pictures the scenes draw in code (no bundle needed): soft gradients and
// round shapes for backgrounds, the logo card and the transition cover, and
// shorthands for the common interface objects.
//
// \threadsafety main thread only.

#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/io/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace plumora::scene_art {

// The house colours.
struct Palette {
  Color ink = Color::FromBytes(0x3b, 0x2a, 0x3f);
  Color skyTop = Color::FromBytes(0xff, 0xe4, 0xef);
  Color skyBottom = Color::FromBytes(0xe6, 0xe0, 0xff);
  Color cover = Color::FromBytes(0xfb, 0xd3, 0xe4);
  Color accent = Color::FromBytes(0xe7, 0x6f, 0xa0);
  Color soft = Color::FromBytes(0xff, 0xf8, 0xfb);
};
const Palette& Colours();

// A vertical gradient picture (top colour to bottom colour). Made once per
// set of arguments and shared afterwards.
SpriteRef Gradient(Color top, Color bottom, int height = 256);
// A filled disc with a soft edge; shared like Gradient.
SpriteRef Disc(Color color, int size = 128);
// The same, made anew each call.
SpriteRef MakeGradient(Color top, Color bottom, int height);
SpriteRef MakeDisc(Color color, int size);

// A canvas root object: a Canvas with the given order, stretched over the screen.
Object* MakeCanvas(World& world, const std::string& name, int sortOrder, Object* parent = nullptr);
// An image child stretched over its parent.
UiImage* FillImage(World& world, Object* parent, const std::string& name, SpriteRef sprite, Color tint = {});
// A text label placed at an anchor of its parent.
Text* Label(World& world, Object* parent, const std::string& name, const std::string& text, float fontSize,
            Vec2 anchor, Vec2 size, Vec2 position = {0, 0}, Color color = Colours().ink);

}  // namespace plumora::scene_art
