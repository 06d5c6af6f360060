#pragma once
// One palette of the play scene. The palette is named after the object that
// carries it; its colours are set in the scene, in index order.
//
// Ownership: a component; plain data. \threadsafety main thread only.

#include <array>
#include <string>
#include <vector>

#include "engine/core/Material.h"
#include "engine/core/Object.h"
#include "wardrobe/CustomColor.h"

namespace plumora {

class ColorStore : public Component {
 public:
  std::vector<CustomColor> colorList;

  // The four tones of entry `id`, in the order base, shade, dark, light.
  // `id` must be a valid index (callers check identifiers first).
  std::array<Color, 4> GetColor(int id) const;
  // A random entry index from [0, count - 1): the last colour is never drawn.
  int GetRandomID() const;
  int GetCount() const { return static_cast<int>(colorList.size()); }

  std::unique_ptr<Component> Clone() const override;
};

// A new colour material: `shader` with the four tones of `color`.
MaterialRef MakeColorMaterial(const std::string& shader, const CustomColor& color);

}  // namespace plumora
