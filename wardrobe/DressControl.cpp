#include "wardrobe/DressControl.h"

#include "engine/core/Event.h"
#include "wardrobe/ColorControl.h"

namespace plumora {
namespace {
const std::vector<std::string> kNoColors;
}  // namespace

const std::vector<std::string>& DressControl::selectedColors() const {
  if (!selected) return kNoColors;
  auto it = itemColorDict.find(selected->name);
  return it == itemColorDict.end() ? kNoColors : it->second;
}

void DressControl::CreateColorSlots(ColorControl& service) {
  if (!selected) return;
  const std::vector<std::string>& colors = selectedColors();
  for (std::size_t i = 0; i < selected->colorLayers.size() && i < colors.size(); ++i)
    service.CreatePaintSlot(BindTo(this, [i](DressControl& c) { c.GetPaint(i); }), selected->colorLayers[i].paintGuide,
                            colors[i]);
}

void DressControl::GetPaint(std::size_t layer) {
  ColorControl* service = ColorControl::Get();
  if (!service || !selected) return;
  std::string color = service->GetCurrentPaint();
  auto& colors = itemColorDict[selected->name];
  if (layer >= colors.size() || layer >= colorLayers.size()) return;
  colors[layer] = color;
  if (SpriteRenderer* r = colorLayers[layer].get()) r->material = service->GetColor(color);
  SaveColor();
}

}  // namespace plumora
