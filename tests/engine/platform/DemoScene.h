#pragma once
// A demo scene that shows every kind of thing the renderer draws: world
// sprites (some with colour materials), a capture camera into a render
// texture, and an interface with every widget kind and a dialog open. The
// screenshot test and the frame-time benchmark both build it.

#include "engine/core/World.h"
#include "engine/io/Sprite.h"

namespace plumora::demo {

// Procedural pictures.
SpriteRef Gradient(int width, int height, const std::uint8_t top[3], const std::uint8_t bottom[3], float ppu);
SpriteRef Disc(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b, float ppu);
// A flower in grey tones for the four-tone shader: dark outline, shade, base, highlight.
SpriteRef ToneFlower(int size, float ppu);

// The play area: camera, backdrop, hills, sun, flowers with three palettes.
void BuildWorld(World& world);
// The interface; `dialog` opens the question dialog over it.
void BuildUi(World& world, bool dialog);

}  // namespace plumora::demo
