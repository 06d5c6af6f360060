#pragma once
// The picture side of a button: one icon, or a stack of pictures each with its
// own material (an item shown in its current colours).
//
// Ownership: a component; `img` is a weak reference to an image, normally on a
// child of the button. Copies made by DrawImage belong to img's parent. A
// button whose img lies in its own tree is copied by the prefab that built
// it, which points the copy's img at the copy's own picture.
// \threadsafety main thread only.

#include "engine/core/Handle.h"
#include "engine/core/Material.h"
#include "engine/core/Object.h"
#include "engine/io/Sprite.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class ImgBtn : public Component {
 public:
  // The button's picture, set in the scene.
  Handle<UiImage> img;

  // img shows the sprite.
  void AddIcon(SpriteRef sprite);
  // img draws with the material.
  void AddColor(MaterialRef material);
  // Adds a picture behind every picture added before (the first added stays
  // in front): a copy of img's object becomes the first child of img's
  // parent and shows the sprite; img itself is disabled.
  // \returns the copy's image, or null when img is missing.
  UiImage* DrawImage(SpriteRef sprite);
  // The same, the copy drawn with the material.
  UiImage* DrawImage(SpriteRef sprite, MaterialRef material);


 private:
  UiImage* Draw(SpriteRef sprite, const MaterialRef* material);
};

}  // namespace plumora
