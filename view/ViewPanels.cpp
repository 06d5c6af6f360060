#include "view/ViewPanels.h"

#include "engine/ui/RectTransform.h"
#include "widgets/Layout.h"
#include "widgets/Theme.h"

namespace plumora {
namespace {

// A picture of a fixed size in a stack.
UiImage* FlowPicture(World& world, Object* parent, const std::string& name, SpriteRef sprite, Vec2 size) {
  UiImage* img = Picture(Panel(world, parent, name, Place::Flow(size)));
  img->sprite = std::move(sprite);
  return img;
}

}  // namespace

CapturePanel BuildCapturePanel(World& world, Object* parent) {
  World::BuildScope scope(world);
  const Theme& t = DefaultTheme();
  CapturePanel out;
  out.panel = Panel(world, parent, "CapturePanel", Place::Fill());
  Card(out.panel, t.dim, 0, true);  // the stage below is dimmed and cannot be pressed

  // A landscape canvas is too low for the picture over its buttons: they
  // stand beside it there.
  const bool low = RectTransform::CanvasSize().y < RectTransform::kReferenceSize.y;
  const Place middle = Place::At(Anchor::Centre, low ? Vec2{1360, 960} : Vec2{900, 0}, {0, t.bannerSpace / 2});
  Object* column = low ? Row(world, out.panel, "CaptureColumn", middle, {.gap = 3 * t.gap})
                       : Column(world, out.panel, "CaptureColumn", middle, {.gap = 3 * t.gap, .fit = true});
  Object* frame = Panel(world, column, "Frame", Place::Flow({780, 960}));
  Card(frame, t.white, 28);
  Object* picture = Panel(world, frame, "Picture", Place::Fill(Insets::All(30)));
  out.picture = picture->AddComponent<RawImage>();
  out.picture->preserveAspect = true;
  out.picture->raycastTarget = false;

  Object* controls = low ? Column(world, column, "CaptureControls", Place::Flow({520, 960}), {.gap = 2 * t.gap}) : column;
  Object* row = low ? Column(world, controls, "CaptureButtons", Place::Flow({260, 3 * 140 + 4 * t.gap}), {.gap = 2 * t.gap})
                    : Row(world, column, "CaptureButtons", Place::Flow({900, 140}), {.gap = 2 * t.gap});
  out.save = PillButton(world, row, "Save", "Save", Place::Flow({260, 140}), t.affirm, t.button);
  out.share = PillButton(world, row, "Share", "Share", Place::Flow({260, 140}), t.affirm, t.button);
  out.close = PillButton(world, row, "Close", "Close", Place::Flow({260, 140}), t.negate, t.button);
  // Saved on a clear background: the characters alone.
  out.transparent = PillButton(world, controls, "Transparent", "Transparent", Place::Flow({520, 120}), t.glass,
                               t.button.Sized(42));
  Object* box = Panel(world, &out.transparent->object(), "TransparentBox", Place::At(Anchor::Left, {64, 64}, {30, 0}));
  Card(box, t.track, 14);
  out.transparentOn = Panel(world, box, "TransparentOn", Place::Fill());
  Card(out.transparentOn, t.accent, 14);
  Label(world, out.transparentOn, "Check", "\xE2\x9C\x93", t.button.Sized(44).OneLine(), Place::Fill({0, 4, 0, 0}));
  out.transparentOn->SetActive(false);
  out.panel->SetActive(false);
  return out;
}

ZoomControls BuildZoomSlider(World& world, Object* parent) {
  World::BuildScope scope(world);
  const Theme& t = DefaultTheme();
  Object* zoom = Panel(world, parent, "Zoom", Place::Fill({0, 90, 0, 90}));
  // The whole strip takes the pointer; the track drawn inside it is thin.
  Card(zoom, Color::FromBytes(255, 255, 255, 1), 0, true);
  // The knob's centre travels half its size in from the strip's ends, so
  // that at either end it stays clear of the "+" and "−" buttons.
  const float knobSize = 96;
  Object* track = Panel(world, zoom, "Track", Place::Fill({46, knobSize / 2, 46, knobSize / 2}));
  Card(track, t.track, 16);
  Object* fill = Panel(world, track, "Fill", Place::Fill());
  Card(fill, t.fill, 16);
  // The slider stretches its handle across the strip at the value; the disc
  // sits in the middle of it.
  Place across;
  across.size = {0, knobSize};
  Object* travel = Panel(world, zoom, "HandleArea", Place::Fill({0, knobSize / 2, 0, knobSize / 2}));
  Object* handle = Panel(world, travel, "Handle", across);
  UiImage* knob =
      Card(Panel(world, handle, "Knob", Place::At(Anchor::Centre, {knobSize, knobSize})), t.accent, knobSize / 2);
  // Up zooms out (more of the stage), down zooms in. Each end is a button of
  // the full touch size, its sign drawn on it.
  auto zoomButton = [&](const char* name, const char* sign, Vec2 at) {
    Object* face = Panel(world, parent, name, Place::At(at, {t.touch, 90}));
    Card(face, Color::FromBytes(255, 255, 255, 1), 0, true);
    Label(world, face, "Sign", sign, t.heading.Sized(64), Place::Fill());
    return face->AddComponent<Button>();
  };
  ZoomControls controls;
  controls.zoomOut = zoomButton("ZoomOut", "\xE2\x88\x92", Anchor::Top);
  controls.zoomIn = zoomButton("ZoomIn", "+", Anchor::Bottom);

  auto* slider = zoom->AddComponent<Slider>();
  slider->direction = SliderDirection::BottomToTop;
  slider->fillRect = fill->handle();
  slider->handleRect = handle->handle();
  slider->targetGraphic = knob;
  controls.slider = slider;
  return controls;
}

Button* BuildCameraButton(World& world, Object* parent) {
  World::BuildScope scope(world);
  const Theme& t = DefaultTheme();
  Object* face = Panel(world, parent, "Camera", Place::Fill());
  Card(face, t.glass, 65, true);
  auto* button = face->AddComponent<Button>();
  Object* bump = Panel(world, face, "CameraTop", Place::At(Anchor::Centre, {36, 22}, {-8, 30}));
  Card(bump, t.ink, 6);
  Object* body = Panel(world, face, "CameraBody", Place::At(Anchor::Centre, {92, 62}, {0, -4}));
  Card(body, t.ink, 14);
  Object* lens = Panel(world, body, "CameraLens", Place::At(Anchor::Centre, {40, 40}));
  Card(lens, t.white, 20);
  Object* pupil = Panel(world, lens, "CameraPupil", Place::At(Anchor::Centre, {22, 22}));
  Card(pupil, t.accent, 11);
  return button;
}

Object* BuildHouseAd(World& world, Object* parent, const HouseAdCard& card, Action clicked, Action closed) {
  World::BuildScope scope(world);
  const Theme& t = DefaultTheme();
  Object* ad = Panel(world, parent, "HouseAd", Place::Fill());
  Card(ad, Color::FromBytes(0x2a, 0x1d, 0x2e, 0xd8), 0, true);

  // Between the scene's top bar and the banner's strip: a header with the
  // mark and the close button, the card under it.
  Object* area = Panel(world, ad, "AdArea", Place::Fill({.bottom = t.bannerSpace, .top = t.topBar}));
  // A landscape canvas is too low for the card's column: the cover stands
  // beside the title, the line and the button there.
  const bool low = RectTransform::CanvasSize().y < RectTransform::kReferenceSize.y;
  const float width = low ? 1580 : 900;
  Object* column = Column(world, area, "AdColumn", Place::At(Anchor::Centre, {width, 0}), {.gap = t.gap, .fit = true});
  Object* header = Panel(world, column, "AdHeader", Place::Flow({width, t.touch}));
  Label(world, header, "AdMark", "Ad", t.button.Coloured(t.white), Place::At(Anchor::Left, {120, 80}));
  Button* close = RoundButton(world, header, "AdClose", "\xE2\x9C\x95", Place::At(Anchor::Right, {t.touch, t.touch}),
                              t.card, t.button);

  const Stack cardStack{.gap = 2 * t.gap, .padding = Insets::All(40), .fit = !low};
  Object* body = low ? Row(world, column, "AdCard", Place::Flow({width, 880}), cardStack)
                     : Column(world, column, "AdCard", Place::Flow({width, 0}), cardStack);
  Card(body, t.card, t.cardRadius, true);
  auto cover = [&](Object* parent) {
    Object* frame = Panel(world, parent, "AdCoverFrame", Place::Flow({640, 800}));
    Card(frame, t.white, 24);
    Picture(Panel(world, frame, "AdCover", Place::Fill(Insets::All(20))))->sprite = card.cover;
  };
  Object* words = body;
  if (low) {
    cover(body);
    words = Column(world, body, "AdWords", Place::Flow({820, 800}), {.gap = 2 * t.gap});
  }
  FlowPicture(world, words, "AdTitle", card.title, {820, 200});
  if (!low) cover(body);
  TextBlock(world, words, "AdLine", "A new stage to dress up", t.heading.Sized(56).Wrapped(), 820);
  PillButton(world, words, "AdOpen", "Dress up!", Place::Flow({440, 140}), t.affirm, t.button)
      ->onClick.AddListener(clicked);
  body->AddComponent<Button>()->onClick.AddListener(clicked);
  Handle<Object> self = ad->handle();
  close->onClick.AddListener([self, closed] {
    if (Object* o = self.get()) o->world().Destroy(o);
    if (closed) closed();
  });
  return ad;
}

Object* BuildBannerStrip(World& world, Object* parent, const HouseAdCard& card) {
  World::BuildScope scope(world);
  const Theme& t = DefaultTheme();
  Object* strip = Row(world, parent, "Banner", Place::At(Anchor::Bottom, {RectTransform::kReferenceSize.x, t.bannerSpace}),
                      {.gap = 2 * t.gap});
  Card(strip, t.card, 0, true);
  Label(world, strip, "BannerMark", "Ad", t.caption.Bold().Coloured(t.accent), Place::Flow({70, 60}));
  FlowPicture(world, strip, "BannerCover", card.cover, {104, 130});
  FlowPicture(world, strip, "BannerTitle", card.title, {520, 120});
  Object* play = Panel(world, strip, "BannerPlay", Place::Flow({220, 96}));
  Card(play, t.affirm, 48);
  Label(world, play, "Label", "Play", t.button, Place::Fill());
  return strip;
}

}  // namespace plumora
