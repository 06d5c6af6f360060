// Each demo stage as the play scene first shows it: every entry's default item
// (and the first item of the removable entries and background slots, so the
// picture shows a full outfit), in random colours drawn as the palettes draw
// them, composed from the packed bundles and drawn through the four-tone
// shader by the offscreen renderer. The pictures land in
// <build>/demo_renders/<stage>.png for people to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/Material.h"
#include "engine/core/Random.h"
#include "engine/core/Text.h"
#include "engine/io/Png.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/demo/DemoContent.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/testkit/TempDir.h"
#include "records/StageNames.h"

namespace plumora::demo_test {
namespace {

constexpr int kWidth = 800, kHeight = 1000;
constexpr float kOrtho = 7.15f, kCameraY = -0.5f;

class DemoRenderTest : public testkit::OffscreenTest {
 protected:
  void SetUp() override {
    Open(540, 960);
    if (IsSkipped()) return;
    for (const auto& p : Demo().problems) ADD_FAILURE() << p;
    ASSERT_TRUE(Demo().palettes);
    palettes_ = &*Demo().palettes;
    buttons_ = palettes_->ButtonNames();
  }

  // A random colour the way the palette service draws one: never the last
  // palette button's palette, never a palette's last colour.
  std::string RandomColor() {
    int p = Random::Range(0, static_cast<int>(buttons_.size()) - 1);
    const Palette* palette = palettes_->Find(buttons_[static_cast<std::size_t>(p)]);
    int c = Random::Range(0, static_cast<int>(palette->colors.size()) - 1);
    return palette->name + "+" + std::to_string(c);
  }

  MaterialRef ColorMaterial(const std::string& id) {
    auto tones = palettes_->Resolve(id);
    EXPECT_TRUE(tones) << id;
    auto m = std::make_shared<Material>(Material::kFourToneShader);
    if (tones) {
      m->SetColor("_BaseColor", tones->base);
      m->SetColor("_ShadeColor", tones->shade);
      m->SetColor("_DarkColor", tones->dark);
      m->SetColor("_LightColor", tones->light);
    }
    return m;
  }

  void DrawLayer(Object* parent, const Layer& layer, MaterialRef material) {
    if (!layer.sprite) return;
    Object* o = world_->CreateObject(layer.name, parent);
    o->localPosition = layer.pos;
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = layer.sprite;
    r->material = std::move(material);
  }

  // `links` maps a linked-colour name to its colour; eye parts map as with odd eyes off.
  void DrawItem(Object* parent, const Item& item, bool colorLayers, std::map<std::string, std::string>& links) {
    DrawLayer(parent, item.lineLayer, nullptr);
    if (colorLayers)
      for (const auto& l : item.colorLayers) DrawLayer(parent, l, ColorMaterial(RandomColor()));
    for (const auto& l : item.linkLayer) {
      std::string name = ToLower(l.name == "ballL" || l.name == "ballR"     ? "eyeball"
                                 : l.name == "whiteL" || l.name == "whiteR" ? "whiteeye"
                                                                            : l.name);
      EXPECT_TRUE(links.count(name)) << item.name << ": " << l.name;
      DrawLayer(parent, l, ColorMaterial(links[name]));
    }
  }

  std::map<std::string, std::string> LinkColors(const CharacterSetting& character) {
    std::map<std::string, std::string> links;
    for (const auto& name : character.linkColors) {
      auto record = Demo().builtIn->Load<LinkColor>("LinkColor/" + name);
      EXPECT_TRUE(record) << name;
      std::string def = record ? record.value()->defaultColor : "";
      links[name] = def.empty() ? RandomColor() : def;
    }
    return links;
  }

  // Builds the stage's scene. \returns the skin colour of the first character.
  std::string BuildStage(const DemoStage& s, std::size_t variant) {
    const auto& sorting = s.setting->sorting;
    auto depth = [&](const std::string& title) {
      return static_cast<float>(stage_names::CategoryDepth(sorting, title));
    };
    std::string firstSkin;
    std::set<std::string> drawn;
    for (const auto& character : s.setting->characters) {
      auto links = LinkColors(character);
      if (firstSkin.empty() && links.count("skin")) firstSkin = links["skin"];
      for (const auto& e : s.entries) {
        if (e.character != character.name || !drawn.insert(e.title).second) continue;
        const CustomItem& c = *e.custom;
        const Item* item = c.defaultItem ? &*c.defaultItem : nullptr;
        if (!item && c.removable && !c.items.empty()) item = &c.items[variant % c.items.size()];
        if (!item || c.type == CustomItem::Type::OldEye) continue;
        Object* category = world_->CreateObject(e.title);
        category->localPosition = {0, 0, depth(e.title)};
        DrawItem(category, *item, c.type != CustomItem::Type::Skin, links);
      }
    }
    std::map<std::string, std::string> none;
    for (const auto& bgSlot : stage_names::kBGSlots) {
      std::vector<const Item*> items;
      auto sub = s.subs.find(std::string(bgSlot.StageFolder()));
      if (sub != s.subs.end())  // a stage's own background comes first in its picture
        for (const auto& it : sub->second->items) items.push_back(&it);
      for (const auto& it : Demo().shared.at(std::string(bgSlot.name))->items) items.push_back(&it);
      Object* slot = world_->CreateObject(std::string(bgSlot.name));
      slot->localPosition = {0, 0, static_cast<float>(bgSlot.Depth(sorting.size()))};
      std::size_t pick = sub != s.subs.end() ? 0 : variant % items.size();
      DrawItem(slot, *items[pick], true, none);
    }
    return firstSkin;
  }

  Image Render() {
    Object* o = world_->CreateObject("Capture Camera");
    o->localPosition = {0, kCameraY, -10};
    auto* camera = o->AddComponent<Camera>();
    camera->orthographicSize = kOrtho;
    camera->targetTexture = MakeRenderTexture(kWidth, kHeight);
    world_.Step(1);
    camera->Render();
    auto texture = ReadPixels(*camera->targetTexture);
    return texture && texture->image ? *texture->image : Image{};
  }

  static std::pair<int, int> Pixel(float x, float y) {
    float ppu = kHeight / (2 * kOrtho);
    return {static_cast<int>(std::lround(kWidth / 2 + x * ppu)),
            static_cast<int>(std::lround(kHeight / 2 - (y - kCameraY) * ppu))};
  }

  const PaletteSet* palettes_ = nullptr;
  std::vector<std::string> buttons_;
};

TEST_F(DemoRenderTest, EveryStageRendersDressedInItsColours) {
  const auto& stages = Demo().stages;
  ASSERT_FALSE(stages.empty());
  auto dir = testkit::BinaryDir() / "demo_renders";
  std::filesystem::create_directories(dir);
  for (std::size_t i = 0; i < stages.size(); ++i) {
    const auto& s = stages[i];
    SCOPED_TRACE(s.catalogue.name);
    ASSERT_TRUE(s.setting);
    for (Object* root : world_->Roots()) world_->Destroy(root);
    world_.Step(1);
    Random::Seed(1000 + i);
    std::string skin = BuildStage(s, i);
    Image shot = Render();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    auto png = EncodePng(shot);
    std::ofstream(dir / (s.catalogue.name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    // Between the eyes the face shows the skin colour's base tone, mapped
    // from the grey 170 of the skin picture (a scenery stage has no face).
    if (!s.setting->characters.empty()) {
      auto tones = palettes_->Resolve(skin);
      ASSERT_TRUE(tones) << skin;
      auto [fx, fy] = Pixel(0, 1.4f);
      const auto* face = shot.At(fx, fy);
      EXPECT_NEAR(face[0], tones->base.r * 255, 4) << skin;
      EXPECT_NEAR(face[1], tones->base.g * 255, 4) << skin;
      EXPECT_NEAR(face[2], tones->base.b * 255, 4) << skin;
    }
    // Outlines are drawn with the plain sprite material in dark plum (#3b2a3f).
    int plum = 0;
    for (int y = 0; y < kHeight; y += 2)
      for (int x = 0; x < kWidth; x += 2) {
        const auto* p = shot.At(x, y);
        if (std::abs(p[0] - 0x3b) < 12 && std::abs(p[1] - 0x2a) < 12 && std::abs(p[2] - 0x3f) < 12) ++plum;
      }
    EXPECT_GT(plum, s.setting->characters.empty() ? 500 : 1500) << "too few outline pixels";
    // The background fills the picture: no corner shows the camera's clear colour.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{kWidth - 3, 2}, std::pair{2, kHeight - 3}})
      EXPECT_EQ(shot.At(x, y)[3], 255);
  }
}

}  // namespace
}  // namespace plumora::demo_test
