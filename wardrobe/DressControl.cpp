#include "wardrobe/DressControl.h"

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/ColorList.h"
#include "wardrobe/LinkColorControl.h"

namespace plumora {
namespace {
const std::vector<std::string> kNoColors;
}  // namespace

const std::vector<std::string>& DressControl::selectedColors() const {
  if (!selected) return kNoColors;
  auto it = itemColorDict.find(selected->name);
  return it == itemColorDict.end() ? kNoColors : it->second;
}

LinkColorControl* DressControl::LinkOfLayer(std::size_t k, const SpriteRenderer&) const {
  CharacterMenu* menu = character.get();
  if (!menu || !selected || k >= selected->linkLayer.size()) return nullptr;
  return menu->GetLinkControl<LinkColorControl>(selected->linkLayer[k].name);
}

void DressControl::SaveSelected() { IoServices::Prefs().SetString(SelectedKey(), selected ? selected->name : ""); }

void DressControl::SaveColor() {
  IoServices::Prefs().SetString(ColoursKey(), selected ? JoinColors(selectedColors()) : std::string());
}

void DressControl::LoadColor() {
  if (!selected) return;
  itemColorDict[selected->name] = ColorsForLayers(IoServices::Prefs().GetString(ColoursKey()), selected->colorLayers.size());
  SaveColor();
}

void DressControl::Clearitem() {
  if (SpriteRenderer* line = lineLayer.get()) {
    line->sprite = SpriteRef();
    line->enabled = false;
  }
  for (const Handle<SpriteRenderer>& layer : colorLayers)
    if (SpriteRenderer* r = layer.get()) world().Destroy(&r->object());
  for (std::size_t k = 0; k < linkLayers.size(); ++k) {
    SpriteRenderer* r = linkLayers[k].get();
    if (!r) continue;
    if (LinkColorControl* link = LinkOfLayer(k, *r)) link->RemoveLink(r);
    world().Destroy(&r->object());
  }
  colorLayers.clear();
  linkLayers.clear();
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
