// The custom-mode panel: the template character menu (category tabs and the
// template entry box), the paint-slot row with the random-colour place, and
// the item box: a scrolling grid with the take-off button first and stepping
// buttons beside it.

#include "engine/core/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {
namespace {

using namespace scene_art;

// A strip as wide as the parent, `height` high, its bottom edge `bottom` above the parent's.
RectTransform& Strip(Object* o, float bottom, float height) {
  auto& rect = *o->GetComponent<RectTransform>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 0};
  rect.pivot = {0.5f, 0};
  rect.sizeDelta = {0, height};
  rect.SetAnchoredPosition({0, bottom});
  return rect;
}

LayoutGroup* TabRow(Object* o) {
  auto* row = o->AddComponent<LayoutGroup>(LayoutKind::Horizontal);
  row->spacing = {20, 0};
  row->padding.left = 30;
  row->padding.top = 10;
  return row;
}

TabBtn* TemplateTab(World& world, Object* parent, const std::string& name, TabGroup& group) {
  TabButtonLook look;
  look.name = name;
  look.size = {170, 130};
  look.icon = true;
  TabBtn* tab = TemplateTabButton(world, parent, look);
  tab->tabGroup = Handle<TabGroup>(&group);
  tab->object().SetActive(false);
  group.selectedTab = Handle<TabBtn>(tab);
  return tab;
}

// One category's row of entry tabs; copied once per category.
Object* BuildEntryBox(World& world, Object* parent) {
  World::BuildScope scope(world);
  Object* box = Panel(world, parent, "EntryBox", Place::Fill());
  TabRow(box);
  auto* group = box->AddComponent<TabGroup>();
  TemplateTab(world, box, "EntryTab", *group);
  AddActiveClips(*box->AddComponent<Animator>(), {0, 0});
  return box;
}

// One character's menu; copied once per character and for the background.
Object* BuildCharacterMenu(World& world, Object* parent) {
  World::BuildScope scope(world);
  Object* root = Panel(world, parent, "CharacterMenu", Place::Fill());
  auto* menu = root->AddComponent<CharacterMenu>();

  Object* categories = Panel(world, root, "CategoryPanel", Place::Fill());
  Strip(categories, kCategoryBottom - kBanner, kRow);
  auto* categoryAnimator = categories->AddComponent<Animator>();
  AddActiveClips(*categoryAnimator, {0, -80});
  TabRow(categories);
  auto* categoryGroup = categories->AddComponent<TabGroup>();
  TemplateTab(world, categories, "CategoryTab", *categoryGroup);

  Object* entries = Panel(world, root, "CustomMenuPanel", Place::Fill());
  Strip(entries, kEntryBottom - kBanner, kRow);
  auto* entryAnimator = entries->AddComponent<Animator>();
  AddActiveClips(*entryAnimator, {0, -80});
  Object* box = Prefab(&BuildEntryBox).Instantiate(world, entries);

  menu->categoryPanel = Handle<Animator>(categoryAnimator);
  menu->customMenuPanel = Handle<Animator>(entryAnimator);
  menu->categoryBox = Handle<TabGroup>(categoryGroup);
  menu->customMenuBox = Handle<TabGroup>(box->GetComponent<TabGroup>());
  return root;
}

void BuildItemBox(World& world, Object* panel, StageControl& stage) {
  const Theme& theme = DefaultTheme();
  Object* area = Panel(world, panel, "ItemArea", Place::Fill());
  Strip(area, 0, kItemBox);

  Object* view = Panel(world, area, "ItemScroll", Place::Fill({20, 10, 190, 10}));
  Card(view, theme.glass, 32, true);
  auto* scroll = view->AddComponent<ScrollRect>();

  Object* content = Panel(world, view, "ItemContent", Place::TopStrip(0));
  auto* grid = content->AddComponent<LayoutGroup>(LayoutKind::Grid);
  grid->cellSize = {140, 140};
  grid->spacing = {16, 16};
  grid->padding = {16, 16, 16, 16};
  grid->fitHeight = true;
  auto* items = content->AddComponent<TabGroup>();
  scroll->content = content->handle();

  Button* takeOff = RoundButton(world, content, "TakeOff", "\xE2\x9C\x95", Place::Flow({140, 140}), theme.negate,
                                theme.button.Sized(72));
  takeOff->object().SetActive(false);

  TabButtonLook look;
  look.name = "ItemBtn";
  look.size = {140, 140};
  look.icon = true;
  TabBtn* itemTemplate = TemplateTabButton(world, view, look);

  Object* barObject = Panel(world, area, "ItemBar", Place::At(Anchor::Right, {14, kItemBox - 40}, {176, 0}));
  auto* bar = barObject->AddComponent<Scrollbar>();
  bar->direction = ScrollbarDirection::BottomToTop;
  scroll->verticalScrollbar = Handle<Scrollbar>(bar);

  auto* stepper = area->AddComponent<ScrollControl>();
  stepper->content = content->handle();
  stepper->bar = Handle<Scrollbar>(bar);
  stepper->direction = Direction::Vertical;
  stepper->speed = 12;
  ScrollButtons buttons = BuildScrollButtons(world, area, *stepper, {140, 140});
  Place::At(Anchor::TopRight, {140, 140}, {20, 12}).ApplyTo(*buttons.prev->object().GetComponent<RectTransform>());
  Place::At(Anchor::BottomRight, {140, 140}, {20, 12}).ApplyTo(*buttons.next->object().GetComponent<RectTransform>());

  stage.removeBtn = Handle<Button>(takeOff);
  stage.itemScroll = Handle<ScrollRect>(scroll);
  stage.itemContentPanel = Handle<RectTransform>(content->GetComponent<RectTransform>());
  stage.itemBtnPrefab = itemTemplate->object().handle();
  stage.itemBox = Handle<TabGroup>(items);
}

}  // namespace

void BuildCustomPanel(World& world, Object* canvas, StageControl& stage) {
  Object* panel = Panel(world, canvas, "CustomPanel", Place::Fill());
  Strip(panel, kBanner, kPanelTop - kBanner);
  Card(panel, DefaultTheme().card, DefaultTheme().cardRadius, true);

  Object* menus = Panel(world, panel, "Menus", Place::Fill());
  Object* menu = Prefab(&BuildCharacterMenu).Instantiate(world, menus);
  stage.characterMenu = Handle<CharacterMenu>(menu->GetComponent<CharacterMenu>());

  // Filled by the palettes: one paint slot per colour of the shown item.
  Object* slots = Panel(world, panel, "PaintSlots", Place::Fill());
  Strip(slots, kSlotBottom - kBanner, kRow).sizeDelta.x = -200;
  slots->GetComponent<RectTransform>()->SetAnchoredPosition({-100, kSlotBottom - kBanner});
  TabRow(slots);
  Panel(world, panel, "RandomColorPlace", Place::At(Anchor::BottomRight, {150, 130}, {20, kSlotBottom - kBanner + 10}));

  BuildItemBox(world, panel, stage);
}

}  // namespace plumora::play_scene
