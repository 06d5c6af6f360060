#pragma once
// One paint slot: a button for one paintable part of the category being
// edited, showing the part's guide picture over a swatch of its colour.
// Painting it sets its colour and hands that colour to its owner's action.
//
// Ownership: a component of each slot object (a copy of the scene's slot
// template, under the paint-slot group). `colorimg` and `sample` are weak
// references into the slot's own subtree.
// \threadsafety main thread only.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class PaintSlot : public Component {
 public:
  // Run with the colour after every paint; supplied by the slot's owner.
  std::function<void(const std::string&)> paintAction;
  std::string currentColor;  // the slot's colour identifier
  Handle<UiImage> colorimg;  // the swatch: always drawn in currentColor
  Handle<UiImage> sample;    // the guide picture of the painted part

  // Sets the colour, redraws the swatch and runs paintAction with it.
  void Paint(const std::string& color);
};

}  // namespace plumora
