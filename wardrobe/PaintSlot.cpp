/*
 * Shows a picked colour on the slot's own swatch, then hands it to the owner's action, if set.
 */
#include "wardrobe/PaintSlot.h"

#include "wardrobe/ColorControl.h"

namespace plumora {

void PaintSlot::Paint(const std::string& color) {
  currentColor = color;
  if (UiImage* swatch = colorimg.get())
    if (ColorControl* colors = ColorControl::Get()) swatch->material = colors->GetColor(color);
  if (paintAction) paintAction(color);
}

}  // namespace plumora
