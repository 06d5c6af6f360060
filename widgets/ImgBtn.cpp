#include "widgets/ImgBtn.h"

#include <algorithm>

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
    picture->enabled = true;
  }
  source->enabled = false;
  return picture;
}

void ImgBtn::Awake() {
  if (img || !imgPath_) return;
  Object* at = &object();
  for (int index : *imgPath_) {
    at = at->child(static_cast<std::size_t>(index));
    if (!at) return;
  }
  img = Handle<UiImage>(at->GetComponent<UiImage>());
  imgPath_.reset();
}

std::unique_ptr<Component> ImgBtn::Clone() const {
  auto c = std::make_unique<ImgBtn>();
  UiImage* image = img.get();
  if (!image) return c;
  std::vector<int> path;
  const Object* at = &image->object();
  while (at && at != &object()) {
    path.push_back(at->SiblingIndex());
    at = at->parent();
  }
  if (at) {
    std::reverse(path.begin(), path.end());
    c->imgPath_ = std::move(path);
  } else {
    c->img = img;  // a picture outside the button: the copy shares it
  }
  return c;
}

}  // namespace plumora
