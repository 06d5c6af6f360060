#pragma once
// The interface elements that draw: UiImage, RawImage, Text. Each needs a
// RectTransform on its object. Graphics are drawn after the world in hierarchy
// order (a later sibling covers an earlier one) and are what the pointer hits.
//
// \threadsafety main thread only.

#include <string>

#include "engine/core/Material.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/io/Sprite.h"
#include "engine/ui/Texture.h"

namespace plumora {

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  // Whether the pointer can hit this element.
  bool raycastTarget = true;
  // A tint a Selectable lays over `color` for its pressed / hovered / disabled looks.
  Color stateTint{1, 1, 1, 1};

  Color EffectiveColor() const {
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a};
  }
};

class UiImage : public Graphic {
 public:
  SpriteRef sprite;       // none: a plain coloured rectangle
  MaterialRef material;   // none: the default sprite material
  bool preserveAspect = false;  // fit the picture inside the rectangle, centred
  // Rounded corners for plain rectangles (no sprite), in canvas units.
  float cornerRadius = 0;

  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
};

class RawImage : public Graphic {
 public:
  TextureRef texture;
  Rect uvRect{0, 0, 1, 1};
  bool preserveAspect = false;

  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;         // UTF-8
  float fontSize = 48;      // canvas units
  TextAlign alignment = TextAlign::Center;
  bool wrap = true;
  bool bold = false;

  std::unique_ptr<Component> Clone() const override { return CopyOf(*this); }
};

}  // namespace plumora
