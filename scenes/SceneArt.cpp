/*
 * Computes gradient and disc pixels into images, wraps them as sprites and lays them out in panels
 * on a canvas. Gradient and Disc turn their arguments into a text key and draw through
 * MakeGradient or MakeDisc only when that key is new. Sky and Discs take the remembered pictures,
 * so building a scene again reuses them, while a direct call to a Make function draws afresh.
 */
#include "scenes/SceneArt.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/ui/Canvas.h"

namespace plumora::scene_art {
namespace {

// Clamping first keeps the cast within 0 to 255, and the added half rounds to nearest: 0.5 gives
// 127.5 + 0.5 = 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

SpriteRef Wrap(Image image, std::string name) {
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::move(name);
  sprite->pixelsPerUnit = 100;
  sprite->image = std::make_shared<const Image>(std::move(image));
  // Code-made pictures never belong to a bundle, so nothing can destroy them.
  return SpriteRef(std::move(sprite), nullptr);
}

}  // namespace

// Scenes ask for the same few pictures at every build; make each once.
template <class Make>
SpriteRef Remembered(const std::string& key, Make make) {
  // Static per instantiation, so each caller's lambda type has its own map. Entries are never
  // erased: each new colour or size stays in memory for the run.
  static std::map<std::string, SpriteRef> made;
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, make()).first;
  return it->second;
}

std::string Key(const char* kind, std::initializer_list<float> values) {
  std::string key = kind;
  // std::to_string writes six decimals, so values that differ only beyond those share one picture.
  for (float v : values) key += "/" + std::to_string(v);
  return key;
}

SpriteRef Gradient(Color top, Color bottom, int height) {
  return Remembered(Key("gradient", {top.r, top.g, top.b, top.a, bottom.r, bottom.g, bottom.b, bottom.a,
                                     static_cast<float>(height)}),
                    [&] { return MakeGradient(top, bottom, height); });
}

SpriteRef Disc(Color color, int size) {
  return Remembered(Key("disc", {color.r, color.g, color.b, color.a, static_cast<float>(size)}),
                    [&] { return MakeDisc(color, size); });
}

SpriteRef MakeGradient(Color top, Color bottom, int height) {
  Image img = Image::Make(4, height);
  for (int y = 0; y < height; ++y) {
    // Dividing by height - 1 puts the exact bottom colour in the last row (y = 255 of 256 gives t
    // = 1); a single row would divide by zero, so it takes the top colour.
    float t = height > 1 ? static_cast<float>(y) / (height - 1) : 0;
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = img.At(x, y);
      p[0] = Byte(top.r + (bottom.r - top.r) * t);
      p[1] = Byte(top.g + (bottom.g - top.g) * t);
      p[2] = Byte(top.b + (bottom.b - top.b) * t);
      p[3] = Byte(top.a + (bottom.a - top.a) * t);
    }
  }
  return Wrap(std::move(img), "gradient");
}

SpriteRef MakeDisc(Color color, int size) {
  Image img = Image::Make(size, size);
  float r = size / 2.f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      // Distance is measured from the pixel's centre, and alpha falls from 1 to 0 over the last
      // pixel of the radius. With size 128, pixel (127, 64) lies about 63.5 from the centre and
      // gets about half alpha.
      float a = std::clamp(r - d, 0.f, 1.f);
      std::uint8_t* p = img.At(x, y);
      p[0] = Byte(color.r);
      p[1] = Byte(color.g);
      p[2] = Byte(color.b);
      p[3] = Byte(color.a * a);
    }
  return Wrap(std::move(img), "disc");
}

Object* MakeCanvas(World& world, const std::string& name, int sortOrder, Object* parent) {
  Object* o = world.CreateObject(name, parent);
  o->AddComponent<Canvas>()->sortOrder = sortOrder;
  o->AddComponent<RectTransform>()->Stretch();
  return o;
}

UiImage* FillImage(World& world, Object* parent, const std::string& name, SpriteRef sprite, Color tint) {
  UiImage* img = Card(Panel(world, parent, name, Place::Fill()), tint, 0);
  img->sprite = std::move(sprite);
  return img;
}

UiImage* Sky(World& world, Object* canvas) {
  const Theme& t = DefaultTheme();
  return FillImage(world, canvas, "Background", Gradient(t.skyTop, t.skyBottom));
}

void Discs(World& world, Object* parent, const std::string& name, std::span<const DiscArt> discs) {
  for (const DiscArt& d : discs) {
    Object* o = Panel(world, parent, name, Place::At(Anchor::Centre, {d.size, d.size}, d.at));
    // The picture is 256 pixels whatever d.size is, so discs of one colour share a sprite and the
    // panel sets the size.
    Card(o, Color{1, 1, 1, 1}, 0)->sprite = Disc(d.color, 256);
  }
}

}  // namespace plumora::scene_art
