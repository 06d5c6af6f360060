#include "widgets/FitToText.h"

#include <algorithm>

#include "engine/render/TextCache.h"

namespace plumora {

void FitToText::SetText(const std::string& text) {
  if (Text* l = label.get()) l->text = text;
  Refit();
}

void FitToText::Refit() {
  Text* l = label.get();
  if (!l) return;
  RectTransform* rect = target ? target.get() : l->object().GetComponent<RectTransform>();
  if (!rect) return;
  auto* own = l->object().GetComponent<RectTransform>();
  float wrapAt = l->wrap && own ? own->Size().x : 0;
  Vec2 size = TextCache::Measure(l->text, l->fontSize, l->bold, wrapAt);
  auto fitted = [this](float measured) { return std::clamp(measured + padding, minSize, maxSize); };
  if (width) rect->sizeDelta.x += fitted(size.x) - rect->Size().x;
  if (height) rect->sizeDelta.y += fitted(size.y) - rect->Size().y;
}

}  // namespace plumora
