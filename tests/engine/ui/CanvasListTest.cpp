/*
 * Small trees built in a headless world check which canvases are collected as top-level and in
 * what order, and how two objects compare in the hierarchy. CollectTopLevel refills one vector
 * that the test reuses as the tree changes, and NamesOf turns it into names that can be compared.
 * A separate test needs no world: it writes material colours by property name or tone slot and
 * reads them back, often the other way.
 */
#include <gtest/gtest.h>

#include "engine/core/Material.h"
#include "engine/ui/Canvas.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

std::vector<std::string> NamesOf(const std::vector<Canvas*>& canvases) {
  std::vector<std::string> out;
  for (Canvas* c : canvases) out.push_back(c->object().name());
  return out;
}

// The world's canvas list must give what a walk of the tree gave: drawing
// order by sortOrder, then hierarchy order, whatever order they were made in.
TEST(CanvasList, TopLevelCanvasesInDrawingOrder) {
  testkit::HeadlessWorld w;
  auto make = [&](const char* name, Object* parent, int order) {
    Object* o = w->CreateObject(name, parent);
    o->AddComponent<Canvas>()->sortOrder = order;
    return o;
  };
  Object* late = make("Late", nullptr, 0);
  Object* popup = make("Popup", nullptr, 5);
  Object* holder = w->CreateObject("Holder");
  Object* early = make("Early", holder, 0);
  // Its -9 would sort ahead of the rest if nested canvases were collected, so its absence from the
  // lists shows that they are not.
  make("Nested", early, -9);  // drawn with its parent's tree
  Object* hidden = w->CreateObject("Hidden");
  hidden->SetActive(false);
  make("UnderHidden", hidden, 0);
  Object* gone = make("Gone", nullptr, 0);
  holder->SetAsFirstSibling();  // hierarchy order now differs from creation order

  // The null plays the part of leftover content: NamesOf dereferences each entry, so the call has
  // to clear the vector before filling it.
  std::vector<Canvas*> out{nullptr};
  Canvas::CollectTopLevel(w.world(), out);
  EXPECT_EQ(NamesOf(out), (std::vector<std::string>{"Early", "Late", "Gone", "Popup"}));

  w->Destroy(gone);
  EXPECT_EQ(NamesOf((Canvas::CollectTopLevel(w.world(), out), out)),
            (std::vector<std::string>{"Early", "Late", "Popup"}));
  // Popup's -1 puts it first. The others tie at 0 and follow the root order, now Late, Holder,
  // Popup, Hidden, which gives Late, Early, UnderHidden.
  popup->GetComponent<Canvas>()->sortOrder = -1;
  late->SetAsFirstSibling();
  hidden->SetActive(true);
  w.Step();
  Canvas::CollectTopLevel(w.world(), out);
  EXPECT_EQ(NamesOf(out), (std::vector<std::string>{"Popup", "Late", "Early", "UnderHidden"}));
}

TEST(CanvasList, HierarchyOrderOfObjects) {
  testkit::HeadlessWorld w;
  Object* a = w->CreateObject("a");
  Object* a1 = w->CreateObject("a1", a);
  Object* a1x = w->CreateObject("a1x", a1);
  Object* a2 = w->CreateObject("a2", a);
  Object* b = w->CreateObject("b");
  const struct {
    Object *first, *second;
  } ordered[] = {{a, a1}, {a, a1x}, {a1, a1x}, {a1x, a2}, {a1, a2}, {a2, b}, {a1x, b}, {a, b}};
  for (auto c : ordered) {
    EXPECT_TRUE(World::InHierarchyOrder(*c.first, *c.second)) << c.first->name() << " " << c.second->name();
    EXPECT_FALSE(World::InHierarchyOrder(*c.second, *c.first)) << c.second->name() << " " << c.first->name();
  }
  // An object does not precede itself, which keeps this a strict order fit for sorting.
  EXPECT_FALSE(World::InHierarchyOrder(*a1, *a1));
}

TEST(MaterialSlots, TonesAndTintByNameOrSlot) {
  Material m(Material::kFourToneShader);
  // The unset base tone reads as white, yet HasColor still reports it as absent.
  EXPECT_FALSE(m.HasColor("_BaseColor"));
  EXPECT_EQ(m.tone(Tone::Base), (Color{1, 1, 1, 1}));
  const Color dark{0.1f, 0, 0, 1}, shade{0, 0.2f, 0, 1}, light{0, 0, 0.9f, 1}, base{0.5f, 0.5f, 0.5f, 0.25f};
  m.SetColor("_DarkColor", dark);
  m.SetColor("_ShadeColor", shade);
  m.SetTone(Tone::Base, base);
  m.SetColor("_LightColor", light);
  EXPECT_EQ(m.tone(Tone::Dark), dark);
  EXPECT_EQ(m.tone(Tone::Shade), shade);
  EXPECT_EQ(m.GetColor("_BaseColor"), base);
  EXPECT_TRUE(m.HasColor("_BaseColor"));
  EXPECT_EQ(m.tone(Tone::Light), light);
  EXPECT_FALSE(m.hasTint());
  m.SetColor("_Color", dark);
  EXPECT_TRUE(m.hasTint());
  EXPECT_EQ(m.tint(), dark);
  m.SetColor("_Glow", shade);  // any other name is kept too
  EXPECT_EQ(m.GetColor("_Glow"), shade);
  EXPECT_EQ(m.tone(Tone::Shade), shade);
}

}  // namespace
}  // namespace plumora
