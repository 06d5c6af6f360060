/*
 * Holds the colours of a palette and builds four-tone materials from them.
 */
#include "wardrobe/ColorStore.h"

#include "engine/core/Random.h"

namespace plumora {

std::array<Color, 4> ColorStore::GetColor(int id) const {
  // A negative id becomes a huge index in the cast, so at() throws for it as it does for one past
  // the end.
  const CustomColor& c = colorList.at(static_cast<std::size_t>(id));
  return {c.baseColor, c.shadeColor, c.darkColor, c.lightColor};
}

// With five colours the bound is 4, which is not drawn, so the result is 0 to 3.
int ColorStore::GetRandomID() const { return Random::Range(0, GetCount() - 1); }

std::unique_ptr<Component> ColorStore::Clone() const {
  auto copy = std::make_unique<ColorStore>();
  copy->colorList = colorList;
  return copy;
}

MaterialRef MakeColorMaterial(const std::string& shader, const CustomColor& color) {
  auto material = std::make_shared<Material>(shader);
  material->SetColor("_BaseColor", color.baseColor);
  material->SetColor("_ShadeColor", color.shadeColor);
  material->SetColor("_DarkColor", color.darkColor);
  material->SetColor("_LightColor", color.lightColor);
  return material;
}

}  // namespace plumora
