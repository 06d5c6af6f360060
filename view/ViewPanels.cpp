#include "view/ViewPanels.h"

#include "engine/ui/RectTransform.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

constexpr Vec2 kCentre{0.5f, 0.5f};

Object* Placed(World& world, Object* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 position = {}) {
  Object* o = BuildBox(world, parent, name);
  o->GetComponent<RectTransform>()->Place(anchor, size, position);
  return o;
}

Text* AddLabel(World& world, Object* parent, const std::string& name, const std::string& text, float size,
               Vec2 anchor, Vec2 box, Vec2 position, Color color) {
  Object* o = Placed(world, parent, name, anchor, box, position);
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  return t;
}

UiImage* AddPicture(World& world, Object* parent, const std::string& name, SpriteRef sprite, Vec2 anchor, Vec2 size,
                    Vec2 position) {
  Object* o = Placed(world, parent, name, anchor, size, position);
  auto* img = o->AddComponent<UiImage>();
  img->sprite = std::move(sprite);
  img->preserveAspect = true;
  img->raycastTarget = false;
  return img;
}

}  // namespace

CapturePanel BuildCapturePanel(World& world, Object* parent) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();
  CapturePanel out;
  out.panel = BuildBox(world, parent, "CapturePanel");
  out.panel->GetComponent<RectTransform>()->Stretch();
  AddRoundedImage(out.panel, theme.dim, 0, true);

  Object* frame = Placed(world, out.panel, "Frame", kCentre, {780, 960}, {0, 110});
  AddRoundedImage(frame, Color::FromBytes(255, 255, 255), 28, false);
  Object* picture = BuildBox(world, frame, "Picture");
  picture->GetComponent<RectTransform>()->Stretch(30, 30, 30, 30);
  out.picture = picture->AddComponent<RawImage>();
  out.picture->preserveAspect = true;
  out.picture->raycastTarget = false;

  Object* row = Placed(world, out.panel, "Buttons", kCentre, {900, 160}, {0, -520});
  out.save = BuildTextButton(world, row, "Save", "Save", {270, 140}, theme.affirm);
  out.save->object().GetComponent<RectTransform>()->SetAnchoredPosition({-300, 0});
  out.share = BuildTextButton(world, row, "Share", "Share", {270, 140}, theme.affirm);
  out.close = BuildTextButton(world, row, "Close", "Close", {270, 140}, theme.negate);
  out.close->object().GetComponent<RectTransform>()->SetAnchoredPosition({300, 0});
  out.panel->SetActive(false);
  return out;
}

Slider* BuildZoomSlider(World& world, Object* parent, float length) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* zoom = Placed(world, parent, "Zoom", {1, 1}, {120, length}, {-40, -200});
  // The whole strip takes the pointer; the track drawn inside it is thin.
  AddRoundedImage(zoom, Color::FromBytes(255, 255, 255, 1), 0, true);
  Object* track = BuildBox(world, zoom, "Track");
  track->GetComponent<RectTransform>()->Stretch(44, 0, 44, 0);
  AddRoundedImage(track, theme.track, 16, false);
  Object* fill = BuildBox(world, track, "Fill");
  fill->GetComponent<RectTransform>()->Stretch();
  AddRoundedImage(fill, theme.fill, 16, false);
  Object* handle = Placed(world, zoom, "Handle", {0.5f, 0}, {96, 96});
  AddRoundedImage(handle, theme.accent, 48, false);
  AddLabel(world, zoom, "Plus", "+", 56, {0.5f, 1}, {120, 80}, {0, 70}, theme.ink)->bold = true;
  AddLabel(world, zoom, "Minus", "\xE2\x88\x92", 56, {0.5f, 0}, {120, 80}, {0, -70}, theme.ink)->bold = true;

  auto* slider = zoom->AddComponent<Slider>();
  slider->direction = SliderDirection::BottomToTop;
  slider->fillRect = fill->handle();
  slider->handleRect = handle->handle();
  slider->targetGraphic = handle->GetComponent<UiImage>();
  return slider;
}

Object* BuildHouseAd(World& world, Object* parent, const HouseAdCard& card, Action clicked, Action closed) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* ad = BuildBox(world, parent, "HouseAd");
  ad->GetComponent<RectTransform>()->Stretch();
  AddRoundedImage(ad, Color::FromBytes(0x2a, 0x1d, 0x2e, 0xd8), 0, true);

  Object* cardObj = Placed(world, ad, "AdCard", kCentre, {900, 1460}, {0, -20});
  AddRoundedImage(cardObj, theme.card, 48, true);
  AddPicture(world, cardObj, "AdTitle", card.title, {0.5f, 1}, {820, 220}, {0, -40});
  Object* frame = Placed(world, cardObj, "AdCoverFrame", kCentre, {720, 900}, {0, -10});
  AddRoundedImage(frame, Color::FromBytes(255, 255, 255), 24, false);
  AddPicture(world, frame, "AdCover", card.cover, kCentre, {680, 850}, {});
  AddLabel(world, cardObj, "AdLine", "A new stage to dress up", 52, {0.5f, 0}, {820, 90}, {0, 170}, theme.ink)->bold =
      true;
  Button* play = BuildTextButton(world, cardObj, "AdOpen", "Dress up!", {420, 130}, theme.affirm);
  play->object().GetComponent<RectTransform>()->Place({0.5f, 0}, {420, 130}, {0, 40});
  play->onClick.AddListener(clicked);
  auto* press = cardObj->AddComponent<Button>();
  press->onClick.AddListener(clicked);
  AddLabel(world, cardObj, "AdMark", "Ad", 36, {0, 1}, {90, 56}, {40, -36}, theme.accent)->bold = true;

  Button* close = BuildTextButton(world, ad, "AdClose", "\xE2\x9C\x95", {120, 120}, theme.card);
  close->object().GetComponent<RectTransform>()->Place({1, 1}, {120, 120}, {-40, -40});
  Handle<Object> self = ad->handle();
  close->onClick.AddListener([self, closed] {
    if (Object* o = self.get()) o->world().Destroy(o);
    if (closed) closed();
  });
  return ad;
}

Object* BuildBannerStrip(World& world, Object* parent, const HouseAdCard& card) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* strip = Placed(world, parent, "Banner", {0.5f, 0}, {RectTransform::kCanvasSize.x, 150});
  AddRoundedImage(strip, theme.card, 0, true);
  Object* edge = Placed(world, strip, "BannerEdge", {0.5f, 1}, {RectTransform::kCanvasSize.x, 6});
  AddRoundedImage(edge, theme.fill, 0, false);
  AddPicture(world, strip, "BannerCover", card.cover, {0, 0.5f}, {104, 130}, {70, 0});
  AddPicture(world, strip, "BannerTitle", card.title, kCentre, {560, 120}, {-40, 0});
  Object* chip = Placed(world, strip, "BannerPlay", {1, 0.5f}, {220, 96}, {-150, 0});
  AddRoundedImage(chip, theme.affirm, 48, false);
  AddLabel(world, chip, "Label", "Play", 44, kCentre, {220, 96}, {}, theme.ink)->bold = true;
  AddLabel(world, strip, "BannerMark", "Ad", 30, {1, 1}, {60, 40}, {-30, -26}, theme.accent)->bold = true;
  return strip;
}

}  // namespace plumora
