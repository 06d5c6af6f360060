/*
 * Keeps a set of renderers painted in one linked colour held by the store. Setup must run first,
 * as it finds the slot that the other calls use. A paint or a reset only sends a command;
 * ShowColor, which watches the slot, then reads the colour back and repaints the followers. Layers
 * that join later are painted from currentColor.
 */
#include "wardrobe/LinkColorControl.h"

#include <algorithm>

#include "stage/ResetStage.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/look/LookStore.h"

namespace plumora {

// Falls from the record's default to a random colour. Without a ColorControl the default is
// returned unchecked, and the result may be empty.
std::string LinkColorControl::DefaultColor() const {
  ColorControl* colors = ColorControl::Get();
  std::string fallback = linkColor ? linkColor->defaultColor : std::string();
  // A default that names no colour is treated like no default: painting
  // with it would show nothing the player could pick again.
  if (colors && !fallback.empty() && !colors->CheckColorID(fallback)) fallback.clear();
  if (fallback.empty() && colors) fallback = colors->RandomColor();
  return fallback;
}

void LinkColorControl::Setup(LinkId link, AssetRef<LinkColor> record) {
  linkColor = std::move(record);
  id = std::move(link);
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &LinkColorControl::CallReset));
  LookStore* store = LookStore::Get();
  if (!store) return;
  slot_ = store->LinkSlot(id);
  std::optional<std::string> saved = store->ReadLink(slot_);
  ColorControl* colors = ColorControl::Get();
  // A saved colour is kept only if ColorControl is there to confirm it.
  std::string color = saved && colors && colors->CheckColorID(*saved) ? *saved : DefaultColor();
  store->SettleLink(slot_, color);
  store->WatchLink(slot_, Bind(this, &LinkColorControl::ShowColor));
  // The watch starts after the colour is settled, so the first paint is made by hand.
  ShowColor();
}

void LinkColorControl::CallReset() { GetPaint(DefaultColor()); }

void LinkColorControl::GetPaint(const std::string& color) {
  // currentColor is left alone here; ShowColor sets it from what the store holds.
  if (LookStore* store = LookStore::Get()) store->PaintLink(slot_, color);
}

void LinkColorControl::ShowColor() {
  LookStore* store = LookStore::Get();
  if (!store) return;
  currentColor = store->Link(slot_);
  ColorControl* colors = ColorControl::Get();
  if (!colors) return;
  material_ = colors->GetColor(currentColor);
  // One pass: paint the followers that are alive, forget the others.
  std::erase_if(targetPaints, [this](const Handle<SpriteRenderer>& h) {
    SpriteRenderer* target = h.get();
    if (target) target->material = material_;
    return !target;
  });
}

Object* LinkColorControl::AddNewLayer(SpriteRenderer* layer) {
  if (layer) {
    // Duplicates are not checked: a layer added twice needs two RemoveLink calls.
    targetPaints.emplace_back(layer);
    if (ColorControl* colors = ColorControl::Get()) layer->material = colors->GetColor(currentColor);
  }
  return &object();
}

void LinkColorControl::RemoveLink(SpriteRenderer* spriteRD) {
  auto it = std::find_if(targetPaints.begin(), targetPaints.end(),
                         [spriteRD](const Handle<SpriteRenderer>& h) { return h.get() == spriteRD; });
  if (it != targetPaints.end()) targetPaints.erase(it);
}

void LinkColorControl::CreatePaintSlot() {
  // The slot gets the colour as it is now, and its paints return through GetPaint to the store.
  if (ColorControl* colors = ColorControl::Get())
    colors->CreatePaintSlot(BindTo(this, [](LinkColorControl& c, const std::string& color) { c.GetPaint(color); }),
                            linkColor ? linkColor->icon : SpriteRef(), currentColor);
}

}  // namespace plumora
