#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/RectTransform.h"
#include "tests/testkit/HeadlessWorld.h"
#include "widgets/ImgBtn.h"

namespace plumora {
namespace {

SpriteRef MakeSprite(const std::string& name) {
  auto sprite = std::make_shared<Sprite>();
  sprite->name = name;
  return SpriteRef(sprite, nullptr);
}

// A button with its picture as a child and a frame drawn over it.
struct Picture {
  testkit::HeadlessWorld w;
  Object* button = nullptr;
  ImgBtn* imgBtn = nullptr;
  UiImage* img = nullptr;
  Picture() {
    World::BuildScope scope(w.world());
    button = w->CreateObject("Button");
    button->AddComponent<RectTransform>();
    imgBtn = button->AddComponent<ImgBtn>();
    Object* picture = w->CreateObject("Img", button);
    picture->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {80, 60}, {3, 4});
    img = picture->AddComponent<UiImage>();
    img->material = std::make_shared<Material>();
    w->CreateObject("Frame", button)->AddComponent<RectTransform>();
    imgBtn->img = Handle<UiImage>(img);
  }
  const Sprite* SpriteAt(std::size_t i) const {
    auto* image = button->child(i)->GetComponent<UiImage>();
    return image ? image->sprite.get() : nullptr;
  }
};

TEST(ImgBtn, EachDrawnPictureGoesBehindThoseBeforeItAndImgIsHidden) {
  Picture p;
  SpriteRef a = MakeSprite("a"), b = MakeSprite("b"), c = MakeSprite("c");
  auto tone = std::make_shared<Material>(Material::kFourToneShader);
  MaterialRef imgMaterial = p.img->material;

  p.imgBtn->DrawImage(a);
  p.imgBtn->DrawImage(b, tone);
  p.imgBtn->DrawImage(c);

  // Later children are drawn over earlier ones: a, the first added, is in front.
  ASSERT_EQ(p.button->childCount(), 5u);
  EXPECT_EQ(p.SpriteAt(0), c.get());
  EXPECT_EQ(p.SpriteAt(1), b.get());
  EXPECT_EQ(p.SpriteAt(2), a.get());
  EXPECT_EQ(p.button->child(3), &p.img->object());
  EXPECT_EQ(p.button->child(4)->name(), "Frame");
  EXPECT_FALSE(p.img->enabled);
  for (std::size_t i = 0; i < 3; ++i) {
    Object* copy = p.button->child(i);
    auto* image = copy->GetComponent<UiImage>();
    EXPECT_TRUE(image->enabled) << i;
    EXPECT_TRUE(copy->activeSelf()) << i;
    EXPECT_EQ(copy->localPosition, (Vec3{3, 4, 0})) << i;
    EXPECT_EQ(copy->GetComponent<RectTransform>()->sizeDelta, (Vec2{80, 60})) << i;
  }
  // Only the second form changes the material; the first keeps img's.
  EXPECT_EQ(p.button->child(1)->GetComponent<UiImage>()->material, tone);
  EXPECT_EQ(p.button->child(0)->GetComponent<UiImage>()->material, imgMaterial);
  EXPECT_EQ(p.button->child(2)->GetComponent<UiImage>()->material, imgMaterial);
}

// The one-picture form changes img itself: no copies, and img stays drawn.
TEST(ImgBtn, AddIconAndAddColorChangeImgInPlace) {
  Picture p;
  SpriteRef icon = MakeSprite("icon");
  auto tone = std::make_shared<Material>(Material::kFourToneShader);
  p.imgBtn->AddIcon(icon);
  p.imgBtn->AddColor(tone);
  EXPECT_EQ(p.img->sprite.get(), icon.get());
  EXPECT_EQ(p.img->material, tone);
  EXPECT_TRUE(p.img->enabled);
  ASSERT_EQ(p.button->childCount(), 2u);
  EXPECT_EQ(p.button->child(0), &p.img->object());

  // After a stack was drawn, they still act on img (hidden), not on the copies.
  UiImage* copy = p.imgBtn->DrawImage(MakeSprite("drawn"));
  SpriteRef other = MakeSprite("other");
  p.imgBtn->AddIcon(other);
  EXPECT_EQ(p.img->sprite.get(), other.get());
  EXPECT_EQ(copy->sprite->name, "drawn");
}

TEST(ImgBtn, WithoutPictureNothingIsDrawn) {
  testkit::HeadlessWorld w;
  Object* o = w->CreateObject("Button");
  auto* btn = o->AddComponent<ImgBtn>();
  EXPECT_EQ(btn->DrawImage(MakeSprite("a")), nullptr);
  btn->AddIcon(MakeSprite("a"));
  EXPECT_EQ(o->childCount(), 0u);
}

}  // namespace
}  // namespace plumora
