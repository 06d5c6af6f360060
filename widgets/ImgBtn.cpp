/*
 * Changes a button's picture through one weak image reference: the setters alter that image in
 * place, while both DrawImage forms share Draw, which uses it as the template for a new copy.
 */
#include "widgets/ImgBtn.h"

#include "engine/core/World.h"

namespace plumora {

void ImgBtn::AddIcon(SpriteRef sprite) {
  if (UiImage* image = img.get()) image->sprite = std::move(sprite);
}

void ImgBtn::AddColor(MaterialRef material) {
  if (UiImage* image = img.get()) image->material = std::move(material);
}

UiImage* ImgBtn::DrawImage(SpriteRef sprite) { return Draw(std::move(sprite), nullptr); }

UiImage* ImgBtn::DrawImage(SpriteRef sprite, MaterialRef material) { return Draw(std::move(sprite), &material); }

UiImage* ImgBtn::Draw(SpriteRef sprite, const MaterialRef* material) {
  UiImage* source = img.get();
  if (!source) return nullptr;
  Object& from = source->object();
  Object* copy = world().Instantiate(from, from.parent());
  if (!copy) return nullptr;
  // The first child is drawn first, so it lies behind everything added before.
  copy->SetAsFirstSibling();
  copy->SetActive(true);
  UiImage* picture = copy->GetComponent<UiImage>();
  if (picture) {
    picture->sprite = std::move(sprite);
    if (material) picture->material = *material;
    // The first call disables the source, so later copies are cloned from a disabled image and
    // must be switched on.
    picture->enabled = true;
  }
  source->enabled = false;
  return picture;
}

}  // namespace plumora
