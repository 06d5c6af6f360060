// The colour-mode panels: the palette buttons over the category and entry
// rows, the colour grid over the item box; both slide in with "Active". The
// colour-mode object holds the way back to dressing. Also the palette
// service behind them: the palettes of the built-in "Palettes.json" as
// ColorStores, the paint-slot group in the custom panel's paint-slot row and
// the random-colour button in its place beside it.
//
// Swatches (palette buttons, colour buttons, paint slots) are a tone picture
// drawn with the colour's material, so they show all four tones of a colour.

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/io/IoServices.h"
#include "engine/io/Resources.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/PaletteSet.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

using namespace scene_art;

namespace {

// The palette card (1040 wide, 20 padding each side, 20 between): the
// palettes' grid, five swatches a row, and the Dress button.
constexpr Vec2 kDressSize{200, 130};
constexpr float kPaletteWidth = 1040 - 2 * 20 - 20 - kDressSize.x;

// A card that slides inside its place in the column, 20 in from the sides.
Object* SlidingCard(World& world, Object* column, const std::string& name, float height) {
  Object* place = Panel(world, column, name + "Place", Place::Flow({1080, height}));
  Object* card = Panel(world, place, name, Place::Fill({20, 0, 20, 10}));
  Card(card, DefaultTheme().glass, 32, true);
  return card;
}

// A round swatch in the tone values of the four-tone shader: a base body,
// a shade crescent towards the lower right, a dark rim and a light glint.
SpriteRef ToneSwatch() {
  static const SpriteRef swatch = [] {
    constexpr int kSize = 96;
    Image img = Image::Make(kSize, kSize);
    const float r = kSize / 2.f;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Rows run top down; the light comes from the upper left.
        float dx = x + 0.5f - r, dy = y + 0.5f - r;
        float d = std::hypot(dx, dy);
        float tone = 170;
        if (std::hypot(dx + 12, dy + 12) > r - 2) tone = 85;
        if (d > r - 6) tone = 0;
        if (std::hypot(dx + 17, dy + 17) < 10) tone = 255;
        std::uint8_t* p = img.At(x, y);
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(tone);
        p[3] = static_cast<std::uint8_t>(255 * std::clamp(r - d, 0.f, 1.f));
      }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "swatch";
    sprite->image = std::make_shared<const Image>(std::move(img));
    return SpriteRef(std::move(sprite), nullptr);
  }();
  return swatch;
}

CustomColor ToCustomColor(const PaletteColor& c) { return {c.base, c.shade, c.dark, c.light}; }

// The palettes, from the built-in resources; empty (and logged) when they cannot be read.
PaletteSet LoadPalettes() {
  Resources* resources = IoServices::Current().resources;
  if (!resources) return {};
  auto set = PaletteSet::Load(resources->Root());
  if (!set) {
    Log::Error("the palettes cannot be read: " + set.error());
    return {};
  }
  return set.value();
}

// A tab whose picture is the tone swatch, for palette and colour buttons.
TabBtn* SwatchTab(World& world, Object* parent, const std::string& name, Vec2 size) {
  TabButtonLook look;
  look.name = name;
  look.size = size;
  look.icon = true;
  TabBtn* tab = BuildTabButton(world, parent, look);
  UiImage* swatch = tab->object().GetComponent<ImgBtn>()->img.get();
  swatch->sprite = ToneSwatch();
  swatch->color = Color{1, 1, 1, 1};
  Place::Fill({14, 22, 14, 10}).ApplyTo(*swatch->object().GetComponent<RectTransform>());
  return tab;
}

// One colour button: the swatch, and its number in the corner.
Object* BuildColorButton(World& world, Object* parent) {
  World::BuildScope scope(world);
  const Theme& t = DefaultTheme();
  TabBtn* tab = SwatchTab(world, parent, "ColorBtn", {t.touch, t.touch});
  // A badge big enough to read at a glance, on a light disc over any swatch.
  // (The number stays a direct child of the button: the palette fills it in.)
  const Place corner = Place::At(Anchor::BottomRight, {48, 48}, {0, 0});
  Card(Panel(world, &tab->object(), "NumberBadge", corner), t.white, 24);
  Label(world, &tab->object(), "Number", "0", t.caption.Sized(34).Bold(), corner);
  return &tab->object();
}

// One paint slot: a card with the colour's swatch and the part's guide
// picture over it. It carries a plain button, which the palette service
// swaps for a tab of the slot group when it copies the slot.
Object* BuildPaintSlot(World& world, Object* parent) {
  World::BuildScope scope(world);
  const Theme& theme = DefaultTheme();
  Object* slot = Panel(world, parent, "PaintSlot", Place::At(Anchor::Centre, {130, 130}));
  Card(slot, theme.tabNormal, 28, true);
  Place strip = Place::At(Anchor::Bottom, {0, 10}, {0, 8});
  strip.anchorMin = Anchor::BottomLeft;
  strip.anchorMax = Anchor::BottomRight;
  strip.size.x = -65;
  Color markColor = theme.accent;
  markColor.a = 0;
  Card(Panel(world, slot, "Mark", strip), markColor, 5);

  UiImage* swatch = Picture(Panel(world, slot, "Swatch", Place::Fill({12, 22, 12, 8})));
  swatch->sprite = ToneSwatch();
  UiImage* guide = Picture(Panel(world, slot, "Guide", Place::Fill({36, 44, 36, 30})));

  AddTabLooks(*slot->AddComponent<Animator>(), theme);
  slot->AddComponent<Button>();
  auto* paint = slot->AddComponent<PaintSlot>();
  paint->colorimg = Handle<UiImage>(swatch);
  paint->sample = Handle<UiImage>(guide);
  return slot;
}

// The palette service with one ColorStore per palette and one palette
// button per palette that has one, in file order.
ColorControl* BuildPalettes(World& world, Object* buttonRow, TabGroup& buttons) {
  Object* service = world.CreateObject("ColorControl");
  auto* colors = service->AddComponent<ColorControl>();
  const PaletteSet set = LoadPalettes();
  for (const plumora::Palette& palette : set.palettes()) {
    auto* store = world.CreateObject(palette.name, service)->AddComponent<ColorStore>();
    for (const PaletteColor& c : palette.colors) store->colorList.push_back(ToCustomColor(c));
    if (!palette.button) continue;
    TabBtn* tab = SwatchTab(world, buttonRow, palette.name, {120, 120});
    tab->object().GetComponent<ImgBtn>()->AddColor(MakeColorMaterial(colors->colorShader, store->colorList.front()));
    buttons.AddTab(tab);
  }
  colors->btnGroup = Handle<TabGroup>(&buttons);
  return colors;
}

}  // namespace

ColorControl& BuildColorPanels(World& world, Object* canvas, StageControl& stage) {
  const Theme& theme = DefaultTheme();
  // Over the custom panel's rows: the palettes over the category and entry
  // rows, the paint-slot row left uncovered, the colour grid over the item box.
  Object* column = Column(world, canvas, "ColorPanels", PanelPlace(),
                          {.fromStart = true});
  // The palettes' grid, and beside it the way back to dressing.
  Object* palettes = SlidingCard(world, column, "PalettePanel", 2 * kRow);
  Object* paletteArea = Row(world, palettes, "PaletteArea", Place::Fill({20, 10, 20, 10}), {.gap = 20});
  Object* paletteRow = Panel(world, paletteArea, "PaletteButtons", Place::Flow({kPaletteWidth, 2 * kRow - 30}));
  auto* row = paletteRow->AddComponent<LayoutGroup>(LayoutKind::Grid);
  row->cellSize = {120, 120};
  row->spacing = {16, 16};
  auto* paletteGroup = paletteRow->AddComponent<TabGroup>();
  auto* paletteAnimator = palettes->AddComponent<Animator>();

  Panel(world, column, "SlotGap", Place::Flow({1080, kRow}));
  Object* grid = SlidingCard(world, column, "ColorPanel", kItemBox);
  Object* colorButtons = Panel(world, grid, "ColorButtons", Place::Fill({6, 10, 6, 10}));
  auto* cells = colorButtons->AddComponent<LayoutGroup>(LayoutKind::Grid);
  // Eight to a row at the touch size: a palette's eight colours never leave
  // one alone below (8 x 124 + 7 x 4 = 1020 of the card's 1028).
  cells->cellSize = {theme.touch, theme.touch};
  cells->spacing = {4, 12};
  cells->columns = 8;
  auto* colorGroup = colorButtons->AddComponent<TabGroup>();
  auto* gridAnimator = grid->AddComponent<Animator>();
  // Opaque: the item box it covers must not show through the swatches.
  for (Object* card : {palettes, grid}) card->GetComponent<UiImage>()->color = theme.card;

  // The way back to dressing while colouring (the character tabs lead back too).
  Object* mode = Panel(world, paletteArea, "ColorMode", Place::Flow(kDressSize));
  Button* done = PillButton(world, mode, "Dress", "\xE2\x9C\x93 Dress", Place::At(Anchor::Centre, kDressSize),
                            theme.affirm, theme.button.Sized(44));
  done->onClick.AddSceneBinding(Bind(&stage, &StageControl::GoToCustom));
  mode->SetActive(false);

  AddActiveClips(*paletteAnimator, {0, -120});
  AddActiveClips(*gridAnimator, {0, -120});
  stage.colorPanels = {Handle<Animator>(paletteAnimator), Handle<Animator>(gridAnimator)};
  stage.colorMode = mode->handle();

  ColorControl* colors = BuildPalettes(world, paletteRow, *paletteGroup);
  colors->colorGroup = Handle<TabGroup>(colorGroup);
  Object* templates = Panel(world, grid, "Templates", Place::Fill());
  templates->SetActive(false);
  colors->colorBtnPrefab = Prefab(&BuildColorButton).Instantiate(world, templates)->handle();
  colors->paintSlotPrefab = Prefab(&BuildPaintSlot).Instantiate(world, templates)->handle();

  // The paint-slot row and the random-colour place belong to the custom panel
  // and stay in colour mode.
  if (Object* slots = canvas->FindDescendant("PaintSlots"))
    colors->paintSlotBox = Handle<TabGroup>(slots->AddComponent<TabGroup>());
  if (Object* place = canvas->FindDescendant("RandomColorPlace")) {
    Button* random = RoundButton(world, place, "RandomColor", "\xE2\x9A\x84", Place::At(Anchor::Centre, {130, 130}),
                                 theme.affirm, theme.button.Sized(84));
    random->onClick.AddSceneBinding(Bind(colors, &ColorControl::RandomItemColor));
    random->object().SetActive(false);
    colors->randomColorButton = random->object().handle();
  }
  return *colors;
}

}  // namespace plumora::play_scene
