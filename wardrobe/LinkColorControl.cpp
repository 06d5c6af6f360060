#include "wardrobe/LinkColorControl.h"

#include <algorithm>

#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "stage/ResetStage.h"
#include "wardrobe/ColorControl.h"

namespace plumora {

std::string LinkColorControl::DefaultColor() const {
  ColorControl* colors = ColorControl::Get();
  std::string fallback = linkColor ? linkColor->defaultColor : std::string();
  // A default that names no colour is treated like no default: painting
  // with it would show nothing the player could pick again.
  if (colors && !fallback.empty() && !colors->CheckColorID(fallback)) fallback.clear();
  if (fallback.empty() && colors) fallback = colors->RandomColor();
  return fallback;
}

void LinkColorControl::Setup(const std::string& linkID, AssetRef<LinkColor> link) {
  linkColor = std::move(link);
  id = linkID;
  if (ResetStage* reset = ResetStage::Get()) reset->resetActions.push_back(Bind(this, &LinkColorControl::CallReset));
  Preferences& prefs = IoServices::Prefs();
  if (prefs.HasKey(id)) {
    currentColor = prefs.GetString(id);
    ColorControl* colors = ColorControl::Get();
    if (!colors || !colors->CheckColorID(currentColor)) currentColor = DefaultColor();
  } else {
    CallReset();
  }
  prefs.SetString(id, currentColor);
}

void LinkColorControl::CallReset() {
  currentColor = DefaultColor();
  GetPaint(currentColor);
  IoServices::Prefs().SetString(id, currentColor);
}

void LinkColorControl::GetPaint(const std::string& color) {
  currentColor = color;
  if (ColorControl* colors = ColorControl::Get()) {
    material_ = colors->GetColor(currentColor);
    // One pass: paint the followers that are alive, forget the others.
    std::erase_if(targetPaints, [this](const Handle<SpriteRenderer>& h) {
      SpriteRenderer* target = h.get();
      if (target) target->material = material_;
      return !target;
    });
  }
  IoServices::Prefs().SetString(id, currentColor);
}

void LinkColorControl::GetPaint() {
  if (ColorControl* colors = ColorControl::Get()) GetPaint(colors->GetCurrentPaint());
}

Object* LinkColorControl::AddNewLayer(SpriteRenderer* layer) {
  if (layer) {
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
  if (ColorControl* colors = ColorControl::Get())
    colors->CreatePaintSlot(Bind(this, static_cast<void (LinkColorControl::*)()>(&LinkColorControl::GetPaint)),
                            linkColor ? linkColor->icon : SpriteRef(), currentColor);
}

}  // namespace plumora
