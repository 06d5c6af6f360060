// Templates nested the way the play scene's menus are (a menu holding a box
// holding a tab template that the box copies once per entry), copied whole
// and copied again from a copy.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "tests/testkit/HeadlessWorld.h"
#include "widgets/Layout.h"
#include "widgets/TabGroup.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

// What the menu prefab records on its root; the box reads it back.
struct MenuInfo : Component {
  std::string title;
  Handle<Object> box;        // the menu's own box
  Handle<TabGroup> entries;  // the box's group
};

// Box: a TabGroup, a "Shown" line, a "Row" for the entry tabs and an inactive
// tab template in the row. A tab's click writes the tab's name into the
// box's own Shown line.
Object* MakeBox(World& world, Object* parent) {
  Object* box = Panel(world, parent, "Box", Place::Fill());
  auto* group = box->AddComponent<TabGroup>();
  Object* shownObject = Panel(world, box, "Shown", Place::TopStrip(60));
  auto* shown = shownObject->AddComponent<Text>();
  Object* row = Row(world, box, "Row", Place::Fill(), {.gap = 20});

  Prefab tab = [group = Handle<TabGroup>(group), shown = Handle<Text>(shown)](World& w, Object* p) {
    TabBtn* t = BuildTabButton(w, p, {.name = "Tab", .icon = true});
    t->tabGroup = group;
    t->onTabSelected.AddSceneBinding(
        BindTo(shown.get(), [self = Handle<TabBtn>(t)](Text& line) { line.text = self->object().name(); }));
    return &t->object();
  };
  tab.Instantiate(world, row)->SetActive(false);
  return box;
}

Object* MakeMenu(World& world, Object* parent) {
  Object* menu = Panel(world, parent, "Menu", Place::At(Anchor::Centre, {1000, 400}));
  auto* info = menu->AddComponent<MenuInfo>();
  Object* box = Prefab(&MakeBox).Instantiate(world, menu);
  info->title = "Tops";
  info->box = box->handle();
  info->entries = Handle<TabGroup>(box->GetComponent<TabGroup>());
  return menu;
}

struct Menus {
  testkit::HeadlessWorld w;
  UiInput input{w.world()};
  Object* canvas = nullptr;
  Object* tmpl = nullptr;
  Menus() {
    canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
    tmpl = Prefab(&MakeMenu).Instantiate(w.world(), canvas);
    tmpl->SetActive(false);
  }

  // A copy of `from`, shown at height y, whose box has copied its tab
  // template once per name, as a menu does for its entries.
  Object* Copy(const Object& from, float y, std::initializer_list<const char*> names) {
    Object* menu = w->Instantiate(from, canvas);
    if (!menu) {
      ADD_FAILURE() << "no copy of " << from.name();
      return nullptr;
    }
    menu->SetActive(true);
    menu->GetComponent<RectTransform>()->SetAnchoredPosition({0, y});
    Object* row = menu->GetComponent<MenuInfo>()->box->Find("Row");
    Object* tabTemplate = row->Find("Tab");
    for (const char* name : names) {
      Object* tab = w->Instantiate(*tabTemplate, row);
      if (!tab) {
        ADD_FAILURE() << "no copy of the tab template";
        return nullptr;
      }
      tab->SetName(name);
      tab->SetActive(true);
      menu->GetComponent<MenuInfo>()->entries->AddTab(tab->GetComponent<TabBtn>());
    }
    return menu;
  }

  static std::string Shown(Object* menu) { return menu->GetComponent<MenuInfo>()->box->Find("Shown")->GetComponent<Text>()->text; }
  static TabBtn* TabOf(Object* menu, const std::string& name) {
    return menu->GetComponent<MenuInfo>()->box->Find("Row/" + name)->GetComponent<TabBtn>();
  }

  // A click at the middle of the tab, through the interface's hit testing.
  void Click(TabBtn* tab) {
    RebuildLayouts(w.world());
    Rect r = RectOf(tab->object());
    Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    Object* hit = input.Raycast(centre);
    bool inside = false;
    for (Object* h = hit; h; h = h->parent()) inside = inside || h == &tab->object();
    ASSERT_TRUE(inside) << "something covers " << tab->object().name();
    input.Tap(centre);
  }
};

TEST(Template, EachCopyOfANestedTemplateActsOnItsOwnObjects) {
  Menus m;
  Object* a = m.Copy(*m.tmpl, 500, {"Shirt", "Dress"});
  ASSERT_NE(a, nullptr);
  Object* b = m.Copy(*a, -500, {"Coat", "Vest"});  // a copy of a copy
  ASSERT_NE(b, nullptr);

  m.Click(Menus::TabOf(a, "Dress"));
  EXPECT_EQ(Menus::Shown(a), "Dress");
  EXPECT_EQ(Menus::Shown(b), "");
  EXPECT_EQ(Menus::Shown(m.tmpl), "");

  m.Click(Menus::TabOf(b, "Coat"));
  EXPECT_EQ(Menus::Shown(b), "Coat");
  EXPECT_EQ(Menus::Shown(a), "Dress");

  // Each box's group selected its own tab only.
  EXPECT_EQ(a->GetComponent<MenuInfo>()->entries->selectedTab.get(), Menus::TabOf(a, "Dress"));
  EXPECT_EQ(b->GetComponent<MenuInfo>()->entries->selectedTab.get(), Menus::TabOf(b, "Coat"));
  EXPECT_EQ(m.tmpl->GetComponent<MenuInfo>()->entries->selectedTab.get(), nullptr);
}

TEST(Template, EveryCopyGetsWhatTheTemplateWasBuiltWith) {
  Menus m;
  Object* a = m.Copy(*m.tmpl, 500, {"Shirt"});
  ASSERT_NE(a, nullptr);
  Object* b = m.Copy(*a, -500, {"Coat"});
  ASSERT_NE(b, nullptr);
  for (Object* menu : {a, b}) {
    auto* info = menu->GetComponent<MenuInfo>();
    EXPECT_EQ(info->title, "Tops");
    ASSERT_NE(info->box.get(), nullptr);
    EXPECT_EQ(info->box->parent(), menu) << "the copy's own box";
    EXPECT_EQ(info->entries.get(), info->box->GetComponent<TabGroup>());
    // Each tab's picture is its own, so drawing a stack stays inside the tab.
    TabBtn* tab = Menus::TabOf(menu, menu == a ? "Shirt" : "Coat");
    auto* icon = tab->object().GetComponent<ImgBtn>();
    ASSERT_NE(icon->img.get(), nullptr);
    EXPECT_EQ(icon->img->object().parent(), &tab->object());
    EXPECT_EQ(tab->animator.get(), tab->object().GetComponent<Animator>());
  }
}

TEST(Template, PlainValueTreesAreClonedWithEveryField) {
  testkit::HeadlessWorld w;
  Object* leaf = Panel(w.world(), nullptr, "Picture", Place::Fill());
  auto* image = leaf->AddComponent<UiImage>();
  image->color = {0.1f, 0.2f, 0.3f, 0.4f};
  image->stateTint = {0.5f, 0.5f, 0.5f, 1};
  image->raycastTarget = false;
  image->preserveAspect = true;
  image->cornerRadius = 12;
  image->enabled = false;
  leaf->GetComponent<RectTransform>()->Place({0, 1}, {30, 40}, {5, 6});

  Object* copy = w->Instantiate(*leaf, nullptr);
  ASSERT_NE(copy, nullptr);
  auto* c = copy->GetComponent<UiImage>();
  EXPECT_EQ(c->color.b, 0.3f);
  EXPECT_EQ(c->stateTint.r, 0.5f);
  EXPECT_FALSE(c->raycastTarget);
  EXPECT_TRUE(c->preserveAspect);
  EXPECT_EQ(c->cornerRadius, 12);
  EXPECT_FALSE(c->enabled);
  EXPECT_EQ(copy->GetComponent<RectTransform>()->anchorMin, (Vec2{0, 1}));
  EXPECT_EQ(copy->GetComponent<RectTransform>()->sizeDelta, (Vec2{30, 40}));
  EXPECT_EQ(copy->localPosition, (Vec3{5, 6, 0}));
}

TEST(Template, AButtonNotBuiltByAPrefabIsNotCopied) {
  testkit::HeadlessWorld w;
  TabBtn* loose = BuildTabButton(w.world(), nullptr, {.name = "Loose"});
  EXPECT_EQ(w->Instantiate(loose->object(), nullptr), nullptr);
  EXPECT_TRUE(w.log().ContainsPart("cannot copy object 'Loose'"));
}

}  // namespace
}  // namespace plumora
