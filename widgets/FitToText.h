#pragma once
// Sizes a rectangle to a label's text: a chip as wide as its word, a text
// block as tall as its wrapped lines; or the text to its rectangle: a heading
// whose font shrinks until it fits. The text is measured with the fonts the
// labels are drawn with (TextCache::Measure), so the fit holds headless too.
//
// Fitting happens when the text is set through SetText, or when Refit is
// bound to whatever changes the text; nothing is checked per frame.
//
// Ownership: a component; `label` and `target` are weak references.
// \threadsafety main thread only.

#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace plumora {

class FitToText : public Component {
 public:
  Handle<Text> label;             // the text measured (required)
  Handle<RectTransform> target;   // what takes the size; none: the label's own rectangle
  bool width = false;             // the target's width follows the text's width
  bool height = false;            // its height follows the text's height (wrapped at the label's width)
  float padding = 0;              // added to each fitted side, split on both ends
  float minSize = 0;              // a fitted side is never smaller
  float maxSize = 100000;         // nor larger
  // The label's font shrinks, from `fontSize` down to `minFontSize`, until its
  // text fits the label's rectangle in one line, or else wrapped (a heading
  // with a long word).
  bool shrinkFont = false;
  float fontSize = 72;
  float minFontSize = 40;

  // Sets the label's text, then fits.
  void SetText(const std::string& text);
  void Refit();

 private:
  void ShrinkFont(Text& label, Vec2 room) const;
};

}  // namespace plumora
