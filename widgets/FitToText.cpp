#include "widgets/FitToText.h"

#include <algorithm>

#include "engine/render/TextCache.h"

namespace plumora {

void FitToText::SetText(const std::string& text) {
  if (Text* l = label.get()) l->text = text;
  Refit();
}

void FitToText::ShrinkFont(Text& l, Vec2 room) const {
  // The largest size that fits on one line; failing that, the largest that
  // fits wrapped; failing that, the smallest, wrapped. Steps of two points:
  // a handful of measures for a heading.
  auto fits = [&](float size, bool wrapped) {
    Vec2 s = TextCache::Measure(l.text, size, l.bold, wrapped ? room.x : 0);
    return s.x <= room.x && s.y <= room.y;
  };
  for (bool wrapped : {false, true})
    for (float size = fontSize; size >= minFontSize; size -= 2)
      if (fits(size, wrapped)) {
        l.fontSize = size;
        l.wrap = wrapped;
        return;
      }
  l.fontSize = minFontSize;
  l.wrap = true;
}

void FitToText::Refit() {
  Text* l = label.get();
  if (!l) return;
  RectTransform* rect = target ? target.get() : l->object().GetComponent<RectTransform>();
  if (!rect) return;
  auto* own = l->object().GetComponent<RectTransform>();
  if (shrinkFont && own) ShrinkFont(*l, own->Size());
  float wrapAt = l->wrap && own ? own->Size().x : 0;
  Vec2 size = TextCache::Measure(l->text, l->fontSize, l->bold, wrapAt);
  auto fitted = [this](float measured) { return std::clamp(measured + padding, minSize, maxSize); };
  if (width) rect->sizeDelta.x += fitted(size.x) - rect->Size().x;
  if (height) rect->sizeDelta.y += fitted(size.y) - rect->Size().y;
}

}  // namespace plumora
