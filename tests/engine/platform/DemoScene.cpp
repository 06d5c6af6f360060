/*
 * Builds a fixed stage and a sample interface in a World, with the pictures computed in code
 * instead of read from files. Gradient, Disc and ToneFlower fill an Image pixel by pixel and wrap
 * it as a sprite; BuildWorld places these before a camera, and BuildUi lays out a canvas of
 * controls. The two meet in the capture camera: BuildWorld gives it a render texture, and BuildUi
 * finds it by name to show that texture, so BuildWorld has to run first for the preview to have a
 * picture.
 */
#include "tests/engine/platform/DemoScene.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/platform/UiBuilders.h"

namespace plumora::demo {
namespace {

using namespace testkit;

SpriteRef Wrap(Image image, float ppu) {
  auto s = std::make_shared<Sprite>();
  s->name = "demo";
  s->pixelsPerUnit = ppu;
  s->image = std::make_shared<const Image>(std::move(image));
  return SpriteRef(s, nullptr);
}

// Colours are packed as 0xRRGGBB: 0x7a2350 gives red 122, green 35 and blue 80. The arguments go
// from darkest to lightest, and swapping two would silently recolour the flower.
MaterialRef Palette(int dark, int shade, int base, int light) {
  auto hex = [](int v) { return Color::FromBytes((v >> 16) & 255, (v >> 8) & 255, v & 255); };
  auto m = std::make_shared<Material>(Material::kFourToneShader);
  m->SetColor("_DarkColor", hex(dark));
  m->SetColor("_ShadeColor", hex(shade));
  m->SetColor("_BaseColor", hex(base));
  m->SetColor("_LightColor", hex(light));
  return m;
}

const Color kInk = Color::FromBytes(59, 42, 63);
const Color kAccent = Color::FromBytes(236, 112, 160);
const Color kSoft = Color::FromBytes(252, 236, 243);

}  // namespace

SpriteRef Gradient(int w, int h, const std::uint8_t top[3], const std::uint8_t bottom[3], float ppu) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y) {
    // A picture one row high would divide by zero, so it takes the top colour. Otherwise the first
    // row is exactly top and the last exactly bottom; with 256 rows from 255 to 206, row 51 has t
    // = 0.2 and comes to 245.
    float t = h > 1 ? static_cast<float>(y) / (h - 1) : 0;
    for (int x = 0; x < w; ++x) {
      auto* p = img.At(x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(top[c] + (bottom[c] - top[c]) * t);
      p[3] = 255;
    }
  }
  return Wrap(std::move(img), ppu);
}

SpriteRef Disc(int n, std::uint8_t r, std::uint8_t g, std::uint8_t b, float ppu) {
  Image img = Image::Make(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = x + 0.5f - n / 2.f, dy = y + 0.5f - n / 2.f;
      // The distance inside the edge, held to 0..1, gives a rim that fades over one pixel. With n
      // = 48, pixel (0, 24) lies 23.505 from the centre, so a is 0.495 and the alpha 126; the
      // corners get 0.
      float a = std::clamp(n / 2.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
      auto* p = img.At(x, y);
      p[0] = r, p[1] = g, p[2] = b;
      p[3] = static_cast<std::uint8_t>(a * 255);
    }
  return Wrap(std::move(img), ppu);
}

// Draws five overlapping petals in four grey tones, 0, 85, 170 and 255, which the scenes colour
// with a Palette material. For each pixel the nearest petal decides outline, shade and alpha.
SpriteRef ToneFlower(int n, float ppu) {
  Image img = Image::Make(n, n);
  // With n = 160 the petals have a radius of 32 around centres 38.4 out, so they reach 70.4 and
  // stay inside the 80 to the edge. They leave a small hole in the middle, which BuildWorld covers
  // with a disc.
  const float c = n / 2.f, petalR = n * 0.2f, ring = n * 0.24f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float best = 1e9f, shadeT = 0;
      for (int k = 0; k < 5; ++k) {
        float ang = -1.5708f + k * 6.28318f / 5;
        float cx = c + std::cos(ang) * ring, cy = c + std::sin(ang) * ring;
        float dx = px - cx, dy = py - cy;
        // Negative inside the petal, zero on its edge and positive outside. Keeping the smallest
        // value treats the petals as one shape, so a petal's edge gets no outline where it lies
        // well inside another.
        float d = std::sqrt(dx * dx + dy * dy) - petalR;
        if (d < best) {
          best = d;
          // Light from the upper left: the lower-right part of each petal is in shade.
          shadeT = (dx * 0.6f + dy * 0.8f) / petalR;
        }
      }
      auto* p = img.At(x, y);
      float alpha = std::clamp(0.5f - best, 0.f, 1.f);
      std::uint8_t tone = 170;
      float outline = n * 0.025f;
      // The outline test comes first, so the rim and its faded pixels are dark whatever the light
      // says; with n = 160 it is 4 pixels wide. As (0.6, 0.8) has length 1, shadeT runs from -1 to
      // 1 within a petal, and 0.35 and -0.55 cut off its shaded and lit sides.
      if (best > -outline) {
        tone = 0;
      } else if (shadeT > 0.35f) {
        tone = 85;
      } else if (shadeT < -0.55f) {
        tone = 255;
      }
      p[0] = p[1] = p[2] = tone;
      p[3] = static_cast<std::uint8_t>(alpha * 255);
    }
  return Wrap(std::move(img), ppu);
}

void BuildWorld(World& w) {
  Object* camObj = w.CreateObject("Main Camera");
  camObj->localPosition = {0, 0, -10};
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 7.15f;
  cam->backgroundColor = Color::FromBytes(250, 228, 236);

  auto sprite = [&](const char* name, SpriteRef s, Vec3 at, MaterialRef m = nullptr) {
    Object* o = w.CreateObject(name);
    o->localPosition = at;
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = std::move(s);
    r->material = std::move(m);
    return r;
  };
  const std::uint8_t skyTop[3] = {255, 214, 230}, skyBottom[3] = {206, 232, 255};
  // Depth layers the scene: z falls from 50 here to 5 for the flowers and 4 for their middles,
  // towards the cameras at -10. At 12.8 pixels per unit this picture spans 10 by 20 units.
  sprite("Backdrop", Gradient(128, 256, skyTop, skyBottom, 12.8f), {0, 0, 50});
  sprite("Sun", Disc(128, 255, 236, 170, 56), {1.6f, 4.7f, 40});
  sprite("Hill back", Disc(256, 176, 226, 196, 28), {3.2f, -3.9f, 30});
  sprite("Hill front", Disc(256, 150, 212, 170, 24), {-3.4f, -4.6f, 20});
  SpriteRef flower = ToneFlower(160, 64);
  SpriteRef middle = Disc(48, 255, 214, 120, 64);
  struct Spot {
    float x, y;
    MaterialRef m;
  };
  const Spot spots[] = {{-1.9f, 2.2f, Palette(0x7a2350, 0xd65a8e, 0xf49ac1, 0xffe0ee)},
                        {0.3f, 3.1f, Palette(0x2a3f7a, 0x5a7fd6, 0x9ab8f4, 0xe4eeff)},
                        {2.2f, 1.8f, Palette(0x6b4a12, 0xd69a2a, 0xf7cf6a, 0xfff4d2)}};
  for (const Spot& s : spots) {
    sprite("Flower", flower, {s.x, s.y, 5}, s.m);
    sprite("Flower middle", middle, {s.x, s.y, 4});
  }
  // A capture camera drawing the same stage into a small render texture.
  Object* capture = w.CreateObject("Capture Camera");
  capture->localPosition = {0, 2.4f, -10};
  auto* cc = capture->AddComponent<Camera>();
  cc->orthographicSize = 3.2f;
  cc->backgroundColor = Color::FromBytes(255, 255, 255);
  // BuildUi looks this camera up by the name Capture Camera and shows this texture, so the name
  // and the 200 by 250 size are relied on there.
  cc->targetTexture = MakeRenderTexture(200, 250);
}

void BuildUi(World& w, bool dialog) {
  Object* canvas = MakeCanvas(w);

  // Top bar.
  Object* bar = UiObject(w, canvas, "Top bar", {0.5f, 1}, {1080, 160});
  Fill(bar, {1, 1, 1, 0.88f});
  // The pivot is set to match the anchor, so the offset of 30 runs from the bar's left edge to the
  // button's own left edge; with a centred pivot the 120 wide button would stick out by 30. Many
  // of the parts below pair the two in the same way.
  MakeButton(w, bar, "Home", "\u2302", {0, 0.5f}, {120, 120}, {30, 0}, kAccent, {1, 1, 1, 1}, 60)
      ->object()
      .GetComponent<RectTransform>()
      ->pivot = {0, 0.5f};
  Text* title = Label(w, bar, "Plumora", 72, kInk, TextAlign::Center, true);
  (void)title;
  Object* fav = MakeButton(w, bar, "Favourites", "\u2665 12", {1, 0.5f}, {200, 120}, {-30, 0}, kSoft, kAccent, 60)
                    ->object()
                    .GetComponent<RectTransform>()
                    ->object()
                    .parent();
  (void)fav;
  bar->Find("Favourites")->GetComponent<RectTransform>()->pivot = {1, 0.5f};

  // Character tabs down the left side.
  Object* tabs = UiObject(w, canvas, "Character tabs", {0, 1}, {140, 460}, {20, -190});
  tabs->GetComponent<RectTransform>()->pivot = {0, 1};
  // The column places its buttons, which is why they are given no offset. Three of 130 with two
  // gaps of 20 take 430 of the 460 available.
  auto* col = tabs->AddComponent<LayoutGroup>(LayoutKind::Vertical);
  col->spacing = {0, 20};
  const char* tabNames[] = {"A", "B", "\u2600"};
  for (int i = 0; i < 3; ++i)
    MakeButton(w, tabs, std::string("Tab ") + tabNames[i], tabNames[i], {0, 1}, {130, 130}, {},
               i == 0 ? kAccent : Color{1, 1, 1, 0.92f}, i == 0 ? Color{1, 1, 1, 1} : kInk, 65);

  // Zoom slider down the right side.
  Object* zoom = UiObject(w, canvas, "Zoom", {1, 1}, {60, 560}, {-50, -200});
  zoom->GetComponent<RectTransform>()->pivot = {1, 1};
  Fill(zoom, {1, 1, 1, 0.7f}, 30);
  auto* zs = zoom->AddComponent<Slider>();
  zs->direction = SliderDirection::BottomToTop;
  Object* zfill = Stretched(w, zoom, "Fill");
  Fill(zfill, {kAccent.r, kAccent.g, kAccent.b, 0.85f}, 30);
  Object* zhandle = w.CreateObject("Handle", zoom);
  zhandle->AddComponent<RectTransform>()->sizeDelta = {30, 90};
  Fill(zhandle, {1, 1, 1, 1}, 45)->raycastTarget = false;
  zs->fillRect = Handle<Object>(zfill);
  zs->handleRect = Handle<Object>(zhandle);
  zs->SetValueWithoutNotify(0.4f);

  // The lower panel.
  Object* panel = UiObject(w, canvas, "Custom panel", {0.5f, 0}, {1040, 780}, {0, 170});
  panel->GetComponent<RectTransform>()->pivot = {0.5f, 0};
  Fill(panel, {1, 1, 1, 0.95f}, 48);

  Object* cats = UiObject(w, panel, "Categories", {0, 1}, {1000, 110}, {20, -24});
  cats->GetComponent<RectTransform>()->pivot = {0, 1};
  auto* row = cats->AddComponent<LayoutGroup>(LayoutKind::Horizontal);
  row->spacing = {16, 0};
  const char* catNames[] = {"Hair", "Dress", "Shoes", "Bag"};
  for (int i = 0; i < 4; ++i)
    MakeButton(w, cats, catNames[i], catNames[i], {0, 1}, {230, 100}, {}, i == 1 ? kAccent : kSoft,
               i == 1 ? Color{1, 1, 1, 1} : kInk, 50);

  // Items: a horizontal scroll view of flower buttons in three palettes, clipped, with its bar.
  Object* scroll = UiObject(w, panel, "Items", {0, 1}, {740, 230}, {20, -158});
  scroll->GetComponent<RectTransform>()->pivot = {0, 1};
  auto* sr = scroll->AddComponent<ScrollRect>();
  sr->horizontal = true;
  sr->vertical = false;
  // The inset of 30 at the bottom leaves room for the scrollbar, 18 high, with 12 to spare.
  Object* viewport = Stretched(w, scroll, "Viewport", 0, 30, 0, 0);
  Fill(viewport, kSoft, 24);
  viewport->AddComponent<RectMask>();
  Object* content = w.CreateObject("Content", viewport);
  auto* crt = content->AddComponent<RectTransform>();
  // Anchored to the left edge and the full height, so the content follows the viewport's height
  // while its width starts at 0 and is left to fitWidth. Nine items come to 9 * 176 + 8 * 14 + 24
  // = 1720, well beyond the 740 on view, so there is something to scroll.
  crt->anchorMin = {0, 0};
  crt->anchorMax = {0, 1};
  crt->pivot = {0, 0.5f};
  crt->sizeDelta = {0, 0};
  auto* items = content->AddComponent<LayoutGroup>(LayoutKind::Horizontal);
  items->padding = {12, 12, 12, 12};
  items->spacing = {14, 0};
  items->fitWidth = true;
  SpriteRef flower = ToneFlower(160, 100);
  const MaterialRef palettes[] = {Palette(0x7a2350, 0xd65a8e, 0xf49ac1, 0xffe0ee),
                                  Palette(0x2a3f7a, 0x5a7fd6, 0x9ab8f4, 0xe4eeff),
                                  Palette(0x6b4a12, 0xd69a2a, 0xf7cf6a, 0xfff4d2),
                                  Palette(0x1f5a3a, 0x3fae6a, 0x8fdcaa, 0xe2fbe8)};
  for (int i = 0; i < 9; ++i) {
    Object* cell = UiObject(w, content, "Item " + std::to_string(i), {0, 1}, {176, 176});
    Fill(cell, {1, 1, 1, 1}, 28);
    cell->AddComponent<Button>();
    Object* pic = Stretched(w, cell, "Picture", 14, 14, 14, 14);
    auto* img = pic->AddComponent<UiImage>();
    img->sprite = flower;
    img->material = palettes[i % 4];
    img->preserveAspect = true;
    // The picture covers most of the cell, so it must let presses through to the cell's Button.
    img->raycastTarget = false;
  }
  Object* hbar = UiObject(w, scroll, "Scrollbar", {0, 0}, {740, 18});
  hbar->GetComponent<RectTransform>()->pivot = {0, 0};
  Fill(hbar, Color::FromBytes(238, 226, 232), 9);
  auto* sb = hbar->AddComponent<Scrollbar>();
  sb->direction = ScrollbarDirection::LeftToRight;
  Object* sh = w.CreateObject("Handle", hbar);
  sh->AddComponent<RectTransform>()->sizeDelta = {0, 0};
  Fill(sh, kAccent, 9)->raycastTarget = false;
  sb->handleRect = Handle<Object>(sh);
  sr->content = Handle<Object>(content);
  sr->viewport = Handle<Object>(viewport);
  sr->horizontalScrollbar = Handle<Scrollbar>(sb);

  // The capture preview: a raw image of the capture camera's render texture, in a frame.
  Object* frame = UiObject(w, panel, "Preview", {1, 1}, {236, 286}, {-20, -150});
  frame->GetComponent<RectTransform>()->pivot = {1, 1};
  Fill(frame, kInk, 20);
  // An inset of 18 on each side turns the 236 by 286 frame into 200 by 250, the size of the render
  // texture, so the capture keeps its proportions.
  Object* shot = Stretched(w, frame, "Shot", 18, 18, 18, 18);
  auto* raw = shot->AddComponent<RawImage>();
  for (Object* root : w.Roots())
    if (root->name() == "Capture Camera") raw->texture = root->GetComponent<Camera>()->targetTexture;

  // Paint slots (grid), a random-colour button and a disabled-looking share button.
  Object* slots = UiObject(w, panel, "Paint slots", {0, 1}, {400, 120}, {20, -414});
  slots->GetComponent<RectTransform>()->pivot = {0, 1};
  auto* grid = slots->AddComponent<LayoutGroup>(LayoutKind::Grid);
  grid->cellSize = {120, 120};
  grid->spacing = {20, 20};
  const Color swatches[] = {Color::FromBytes(244, 154, 193), Color::FromBytes(154, 184, 244),
                            Color::FromBytes(247, 207, 106), Color::FromBytes(143, 220, 170)};
  for (int i = 0; i < 3; ++i) {
    Object* s = UiObject(w, slots, "Slot " + std::to_string(i), {0, 1}, {120, 120});
    Fill(s, swatches[i], 60);
    s->AddComponent<Button>();
  }
  MakeButton(w, panel, "Random", "Random", {0, 1}, {250, 120}, {440, -414}, kAccent)->object()
      .GetComponent<RectTransform>()
      ->pivot = {0, 1};
  // The group covers the whole panel, so the Share button inside can be placed as if it were the
  // panel's own child, while the fade and the loss of input apply to it alone.
  Object* faded = w.CreateObject("Share group", panel);
  faded->AddComponent<RectTransform>()->Stretch();
  auto* group = faded->AddComponent<CanvasGroup>();
  group->alpha = 0.4f;
  group->interactable = false;
  MakeButton(w, faded, "Share", "Share", {1, 1}, {236, 120}, {-20, -462}, kInk)->object()
      .GetComponent<RectTransform>()
      ->pivot = {1, 1};

  // A brightness slider with its caption and value.
  Object* caption = UiObject(w, panel, "Caption", {0, 0}, {300, 70}, {30, 120});
  caption->GetComponent<RectTransform>()->pivot = {0, 0};
  Label(w, caption, "Brightness", 44, kInk, TextAlign::Left);
  // Starts where the 300 wide caption ends, at 30 + 300 = 330, and sits at 137 so that its middle,
  // 137 + 18 = 155, lines up with the caption's, 120 + 35.
  Object* track = UiObject(w, panel, "Brightness", {0, 0}, {520, 36}, {330, 137});
  track->GetComponent<RectTransform>()->pivot = {0, 0};
  Fill(track, Color::FromBytes(238, 226, 232), 18);
  auto* bs = track->AddComponent<Slider>();
  Object* bfill = Stretched(w, track, "Fill");
  Fill(bfill, kAccent, 18)->raycastTarget = false;
  Object* bhandle = w.CreateObject("Handle", track);
  bhandle->AddComponent<RectTransform>()->sizeDelta = {64, 28};
  Fill(bhandle, {1, 1, 1, 1}, 32)->raycastTarget = false;
  Object* ring = Stretched(w, bhandle, "Ring", -6, -6, -6, -6);
  Fill(ring, kAccent, 38)->raycastTarget = false;
  ring->SetAsFirstSibling();
  bs->fillRect = Handle<Object>(bfill);
  bs->handleRect = Handle<Object>(bhandle);
  bs->SetValueWithoutNotify(0.65f);
  Object* value = UiObject(w, panel, "Value", {1, 0}, {150, 70}, {-30, 120});
  value->GetComponent<RectTransform>()->pivot = {1, 0};
  // Typed to match the 0.65 given to the slider; nothing here ties the two together, so change
  // both.
  Label(w, value, "65 %", 44, kInk, TextAlign::Right, true);
  Object* hint = UiObject(w, panel, "Hint", {0.5f, 0}, {1000, 90}, {0, 20});
  hint->GetComponent<RectTransform>()->pivot = {0.5f, 0};
  Label(w, hint, "Tap an item to dress up, then pick a slot to paint it — café colours ♥", 36,
        Color::FromBytes(140, 120, 140), TextAlign::Center);

  // The banner's place.
  Object* banner = UiObject(w, canvas, "Banner", {0.5f, 0}, {1080, 150});
  banner->GetComponent<RectTransform>()->pivot = {0.5f, 0};
  Fill(banner, Color::FromBytes(70, 60, 80));
  Label(w, banner, "Advertisement", 40, {1, 1, 1, 0.7f});

  if (dialog) {
    // Added last, so the dimming sheet and the card come after everything else on the canvas.
    Object* dim = Stretched(w, canvas, "Dialog");
    Fill(dim, {0.1f, 0.05f, 0.12f, 0.5f});
    Object* card = UiObject(w, dim, "Card", {0.5f, 0.5f}, {860, 560});
    Fill(card, {1, 1, 1, 1}, 48);
    // The bottom inset of 220 clears the buttons, which reach 56 + 140 = 196 up from the card's
    // edge.
    Object* msg = Stretched(w, card, "Message", 60, 220, 60, 60);
    Label(w, msg, "Save this picture to your gallery? It also becomes the stage's cover in the main menu.", 50,
          kInk, TextAlign::Top);
    MakeButton(w, card, "Yes", "Yes", {0.5f, 0}, {330, 140}, {-185, 56}, kAccent)->object()
        .GetComponent<RectTransform>()
        ->pivot = {0.5f, 0};
    MakeButton(w, card, "No", "No", {0.5f, 0}, {330, 140}, {185, 56}, kSoft, kInk)->object()
        .GetComponent<RectTransform>()
        ->pivot = {0.5f, 0};
  }
}

}  // namespace plumora::demo
