// The wardrobe's two hot operations against the bare work they stand for:
//   (a) repainting one linked colour that 40 layers follow, against making
//       one four-tone material and giving it to the 40 renderers directly;
//   (b) dressing an item of 6 layers (outline and 5 colour layers, each in
//       its own colour material), against destroying the 6 old layer objects
//       and making 6 new ones with their sprites, positions and materials
//       directly. Both sides run a frame per dressing, which flushes the
//       destroys. The dressing goes the way a tap goes: a command to the
//       look store, which writes the keys and has the view redraw;
//   (c) undoing such a dressing (the look store puts the earlier item back),
//       against the dressing itself: an undo should cost no more;
//   (d) a shuffle of a whole character (12 categories of 4 items of 6
//       layers), against dressing the same items in the same colours one
//       category after another through the store (the two looks alternate).
// Headless: no window, no drawing. Prints the median time per operation of
// several rounds and the ratios.
//
//   bench_wardrobe [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/BenchKit.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/render/SpriteRenderer.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/ItemControl.h"
#include "wardrobe/LinkColorControl.h"
#include "wardrobe/look/LookStore.h"

namespace fs = std::filesystem;
using namespace plumora;
using bench::Median;
using Wall = std::chrono::steady_clock;

namespace {

constexpr int kFollowers = 40;
constexpr int kPaints = 20000;
constexpr int kDressings = 4000;

double Us(Wall::time_point a, Wall::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

SpriteRef Picture() {
  static const SpriteRef sprite = [] {
    auto s = std::make_shared<Sprite>();
    s->name = "layer";
    Image img = Image::Make(64, 64);
    std::fill(img.pixels.begin(), img.pixels.end(), std::uint8_t(170));
    s->image = std::make_shared<const Image>(std::move(img));
    return SpriteRef(std::move(s), nullptr);
  }();
  return sprite;
}

// A palette service with one palette "Rose" of four colours.
ColorControl* Palettes(World& world) {
  Object* o = world.CreateObject("ColorControl");
  auto* rose = world.CreateObject("Rose", o)->AddComponent<ColorStore>();
  for (int i = 0; i < 4; ++i) {
    float v = 0.2f * static_cast<float>(i + 1);
    rose->colorList.push_back({{v, 0.5f, 0.5f, 1}, {v * 0.8f, 0.4f, 0.4f, 1}, {v * 0.5f, 0.2f, 0.2f, 1}, {1, v, v, 1}});
  }
  return o->AddComponent<ColorControl>();
}

const char* kColors[] = {"Rose+0", "Rose+1", "Rose+2", "Rose+3"};

double LinkedPaint() {
  World world;
  ColorControl* colors = Palettes(world);
  world.CreateObject("LookStore")->AddComponent<LookStore>();
  auto* link = world.CreateObject("skincolor")->AddComponent<LinkColorControl>();
  auto record = std::make_shared<LinkColor>();
  record->defaultColor = "Rose+0";
  link->Setup({"Girl", "skin"}, AssetRef<LinkColor>(record, nullptr));
  for (int i = 0; i < kFollowers; ++i) {
    auto* r = world.CreateObject("skin")->AddComponent<SpriteRenderer>();
    r->sprite = Picture();
    link->AddNewLayer(r);
  }
  auto t0 = Wall::now();
  for (int i = 0; i < kPaints; ++i) link->GetPaint(kColors[i & 3]);
  auto t1 = Wall::now();
  (void)colors;
  return Us(t0, t1) / kPaints;
}

double BarePaint() {
  World world;
  ColorControl* colors = Palettes(world);
  const ColorStore& rose = *colors->colorStores.at("Rose");
  std::vector<SpriteRenderer*> followers;
  for (int i = 0; i < kFollowers; ++i) {
    auto* r = world.CreateObject("skin")->AddComponent<SpriteRenderer>();
    r->sprite = Picture();
    followers.push_back(r);
  }
  auto t0 = Wall::now();
  for (int i = 0; i < kPaints; ++i) {
    MaterialRef m = MakeColorMaterial(Material::kFourToneShader, rose.colorList[static_cast<std::size_t>(i & 3)]);
    for (SpriteRenderer* r : followers) r->material = m;
  }
  auto t1 = Wall::now();
  return Us(t0, t1) / kPaints;
}

Item SixLayers(const std::string& name, float shift) {
  Item item;
  item.name = name;
  item.lineLayer = {Picture(), {0, shift, 0}, "line", Picture(), {}};
  for (int i = 0; i < 5; ++i)
    item.colorLayers.push_back({Picture(), {0.1f * i, shift, 0.01f * (i + 1)}, "part" + std::to_string(i), Picture(), Picture()});
  return item;
}

struct DressTimes {
  double dress;
  double undo;
};

DressTimes Dressing() {
  World world;
  Palettes(world);
  auto* store = world.CreateObject("LookStore")->AddComponent<LookStore>();
  auto custom = std::make_shared<CustomItem>();
  custom->removable = true;
  custom->items = {SixLayers("a", 0), SixLayers("b", 0.5f)};
  auto* control = world.CreateObject("Top")->AddComponent<ItemControl>();
  control->CreateItem(nullptr, AssetRef<CustomItem>(custom, nullptr), {}, "Top");
  const std::vector<std::string> ca = {"Rose+0", "Rose+1", "Rose+2", "Rose+3", "Rose+0"};
  const std::vector<std::string> cb = {"Rose+3", "Rose+2", "Rose+1", "Rose+0", "Rose+3"};
  const LookStore::Slot top = store->PartSlot("Top");
  store->Wear(top, "a", ca);
  world.Frame();
  // Each round dresses b over a, then undoes it back to a.
  Wall::duration dress{}, undo{};
  for (int i = 0; i < kDressings / 2; ++i) {
    auto t0 = Wall::now();
    store->Wear(top, "b", cb);
    world.Frame();
    auto t1 = Wall::now();
    store->Undo();
    world.Frame();
    auto t2 = Wall::now();
    dress += t1 - t0;
    undo += t2 - t1;
  }
  return {std::chrono::duration<double, std::micro>(dress).count() / (kDressings / 2),
          std::chrono::duration<double, std::micro>(undo).count() / (kDressings / 2)};
}

struct ShuffleTimes {
  double shuffle;
  double oneByOne;
};

ShuffleTimes Shuffling() {
  constexpr int kCategories = 12, kRounds = 400;
  World world;
  ColorControl* colors = Palettes(world);
  auto* store = world.CreateObject("LookStore")->AddComponent<LookStore>();
  std::vector<LookStore::Slot> parts;
  for (int c = 0; c < kCategories; ++c) {
    auto custom = std::make_shared<CustomItem>();
    for (int k = 0; k < 4; ++k) custom->items.push_back(SixLayers("item" + std::to_string(k), 0.1f * k));
    const std::string title = "Part" + std::to_string(c);
    auto* control = world.CreateObject(title)->AddComponent<ItemControl>();
    control->CreateItem(nullptr, AssetRef<CustomItem>(custom, nullptr), {}, title);
    parts.push_back(store->PartSlot(title));
  }
  world.Frame();
  const LookStore::Colors palette = colors->ShuffleColors();
  // The two looks the shuffles make, as parts to wear one by one.
  std::vector<PartLook> looks[2];
  for (int s = 0; s < 2; ++s) {
    store->Shuffle("", 1 + s, palette);
    for (LookStore::Slot p : parts) looks[s].push_back(store->Part(p));
  }
  Wall::duration shuffle{}, byOne{};
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Wall::now();
    store->Shuffle("", 1 + (r & 1), palette);
    world.Frame();
    auto t1 = Wall::now();
    shuffle += t1 - t0;
  }
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Wall::now();
    const std::vector<PartLook>& look = looks[r & 1];
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::vector<std::string> paints;
      std::string list = look[i].colors.value_or("");
      for (std::size_t at = 0; !list.empty();) {
        std::size_t comma = list.find(',', at);
        paints.push_back(list.substr(at, comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      store->Wear(parts[i], look[i].worn(), paints);
    }
    world.Frame();
    auto t1 = Wall::now();
    byOne += t1 - t0;
  }
  return {std::chrono::duration<double, std::micro>(shuffle).count() / kRounds,
          std::chrono::duration<double, std::micro>(byOne).count() / kRounds};
}

double BareDressing() {
  World world;
  ColorControl* colors = Palettes(world);
  const ColorStore& rose = *colors->colorStores.at("Rose");
  Object* category = world.CreateObject("Top");
  Item a = SixLayers("a", 0), b = SixLayers("b", 0.5f);
  const int ia[] = {0, 1, 2, 3, 0}, ib[] = {3, 2, 1, 0, 3};
  std::vector<Object*> drawn;
  auto t0 = Wall::now();
  for (int i = 0; i < kDressings; ++i) {
    for (Object* o : drawn) world.Destroy(o);
    drawn.clear();
    const Item& item = i & 1 ? b : a;
    const int* index = i & 1 ? ib : ia;
    Object* line = world.CreateObject("line", category);
    line->localPosition = item.lineLayer.pos;
    line->AddComponent<SpriteRenderer>()->sprite = item.lineLayer.sprite;
    drawn.push_back(line);
    for (std::size_t k = 0; k < item.colorLayers.size(); ++k) {
      Object* o = world.CreateObject(item.colorLayers[k].name, category);
      o->localPosition = item.colorLayers[k].pos;
      auto* r = o->AddComponent<SpriteRenderer>();
      r->sprite = item.colorLayers[k].sprite;
      r->material = MakeColorMaterial(Material::kFourToneShader, rose.colorList[static_cast<std::size_t>(index[k])]);
      drawn.push_back(o);
    }
    world.Frame();
  }
  auto t1 = Wall::now();
  return Us(t0, t1) / kDressings;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  Log::SetStderr(false);
  fs::path data = bench::RunFolder("plumora-bench-wardrobe");
  fs::create_directories(data);
  {
    Preferences prefs(data / "preferences.json");
    IoServices::Install({&prefs, nullptr, nullptr, nullptr, nullptr});
    std::vector<double> paint, barePaint, dress, undo, bareDress, shuffle, byOne;
    for (int r = 0; r < rounds; ++r) {
      paint.push_back(LinkedPaint());
      barePaint.push_back(BarePaint());
      DressTimes times = Dressing();
      dress.push_back(times.dress);
      undo.push_back(times.undo);
      bareDress.push_back(BareDressing());
      ShuffleTimes times2 = Shuffling();
      shuffle.push_back(times2.shuffle);
      byOne.push_back(times2.oneByOne);
    }
    IoServices::Uninstall();
    double p = Median(paint), bp = Median(barePaint), d = Median(dress), u = Median(undo), bd = Median(bareDress);
    std::printf("medians of %d rounds\n", rounds);
    std::printf("(a) repaint a linked colour, %d followers: %.3f us; bare: %.3f us; ratio %.2f (goal <= 1.5)\n",
                kFollowers, p, bp, p / bp);
    std::printf("(b) dress an item of 6 layers (with a frame): %.3f us; bare: %.3f us; ratio %.2f (goal <= 1.5)\n", d,
                bd, d / bd);
    std::printf("(c) undo that dressing (with a frame): %.3f us; the dressing: %.3f us; ratio %.2f (goal <= 1.0)\n", u,
                d, u / d);
    std::printf("(d) shuffle a character of 12 categories (with a frame): %.3f us; the same items dressed one by one: "
                "%.3f us; ratio %.2f (goal <= 1.2)\n",
                Median(shuffle), Median(byOne), Median(shuffle) / Median(byOne));
  }
  fs::remove_all(data);
  return 0;
}
