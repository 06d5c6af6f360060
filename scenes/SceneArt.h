#pragma once
// Pictures the scenes draw in code (no bundle needed): soft gradients and
// round shapes for backgrounds, the logo card, the mascot and the transition
// cover. Layout is widgets/Layout.h's; this file is only art.
//
// \threadsafety main thread only.

#include <span>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/io/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "widgets/Layout.h"

namespace plumora::scene_art {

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
// An image child stretched over its parent (it does not take the pointer).
UiImage* FillImage(World& world, Object* parent, const std::string& name, SpriteRef sprite, Color tint = {1, 1, 1, 1});
// The soft sky gradient over the whole canvas, as "Background".
UiImage* Sky(World& world, Object* canvas);

// A round shape of the art, drawn at `at` from its parent's centre.
struct DiscArt {
  Vec2 at;
  float size;
  Color color;
};
// One soft-edged disc per entry, in order (later ones on top), none taking the pointer.
void Discs(World& world, Object* parent, const std::string& name, std::span<const DiscArt> discs);

}  // namespace plumora::scene_art
