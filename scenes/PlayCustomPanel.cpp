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

// A small padlock in the tab's top right corner, shown while its category is
// locked against shuffles ("LockMark", hidden until then).
void AddLockMark(World& world, Object* tab) {
  const Theme& t = DefaultTheme();
  Object* mark = Panel(world, tab, "LockMark", Place::At(Anchor::TopRight, {40, 48}, {6, 6}));
  Card(Panel(world, mark, "Shackle", Place::At(Anchor::Top, {26, 30})), t.ink, 13);
  Card(Panel(world, mark, "Hole", Place::At(Anchor::Top, {12, 18}, {0, 7})), t.tabNormal, 6);
  Card(Panel(world, mark, "Body", Place::At(Anchor::Bottom, {40, 28})), t.ink, 7);
  mark->SetActive(false);
}

// One category's row of entry tabs; copied once per category.
Object* BuildEntryBox(World& world, Object* parent) {
  World::BuildScope scope(world);
  Object* box = Panel(world, parent, "EntryBox", Place::Fill());
  TabRow(box);
  auto* group = box->AddComponent<TabGroup>();
  TabButtonLook look;
  look.name = "EntryTab";
  look.size = {170, 130};
  look.icon = true;
  Prefab entryTab([look](World& w, Object* p) {
    TabBtn* tab = BuildTabButton(w, p, look);
    AddLockMark(w, &tab->object());
    return &tab->object();
  });
  Object* tmpl = entryTab.Instantiate(world, box);
  tmpl->SetActive(false);
  TabBtn* entryTemplate = tmpl->GetComponent<TabBtn>();
  entryTemplate->tabGroup = Handle<TabGroup>(group);
  group->selectedTab = Handle<TabBtn>(entryTemplate);
  AddActiveClips(*box->AddComponent<Animator>(), {0, 0});
  return box;
}

// One character's menu; copied once per character and for the background.
Object* BuildCharacterMenu(World& world, Object* parent) {
  World::BuildScope scope(world);
  Object* root = Column(world, parent, "CharacterMenu", Place::Fill(), {.fromStart = true});
  auto* menu = root->AddComponent<CharacterMenu>();

  // Each row slides inside its place in the column.
  Object* categories = Panel(world, Panel(world, root, "CategoryRow", Place::Flow({1080, kRow})), "CategoryPanel",
                             Place::Fill());
  auto* categoryAnimator = categories->AddComponent<Animator>();
  AddActiveClips(*categoryAnimator, {0, -80});
  TabRow(categories);
  auto* categoryGroup = categories->AddComponent<TabGroup>();
  TemplateTab(world, categories, "CategoryTab", *categoryGroup);

  Object* entries = Panel(world, Panel(world, root, "EntryRow", Place::Flow({1080, kRow})), "CustomMenuPanel",
                          Place::Fill());
  auto* entryAnimator = entries->AddComponent<Animator>();
  AddActiveClips(*entryAnimator, {0, -80});
  Object* box = Prefab(&BuildEntryBox).Instantiate(world, entries);

  menu->categoryPanel = Handle<Animator>(categoryAnimator);
  menu->customMenuPanel = Handle<Animator>(entryAnimator);
  menu->categoryBox = Handle<TabGroup>(categoryGroup);
  menu->customMenuBox = Handle<TabGroup>(box->GetComponent<TabGroup>());
  return root;
}

// The item box: the scrolling grid, its scroll bar and the stepping buttons, in a row.
void BuildItemBox(World& world, Object* panel, StageControl& stage) {
  const Theme& theme = DefaultTheme();
  Object* area = Row(world, panel, "ItemArea", Place::Flow({1080, kItemBox}), {.gap = 12});

  Object* view = Panel(world, area, "ItemScroll", Place::Flow({850, kItemBox - 20}));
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
  // The shown category's lock: a locked category keeps its item and colours
  // through shuffles; locked, the toggle wears the accent ring and a check.
  Button* lock = RoundButton(world, content, "Lock", "Lock", Place::Flow({140, 140}), theme.glass, theme.button.Sized(36));
  Object* locked = Panel(world, &lock->object(), "Locked", Place::Fill());
  Card(locked, theme.accent, 70, true);
  Label(world, locked, "Glyph", "\xE2\x9C\x93 Lock", theme.button.Sized(34).OneLine(), Place::Fill({0, 8, 0, 0}));
  locked->SetActive(false);
  lock->object().SetActive(false);

  TabButtonLook look;
  look.name = "ItemBtn";
  look.size = {140, 140};
  look.icon = true;
  TabBtn* itemTemplate = TemplateTabButton(world, view, look);

  Object* barObject = Panel(world, area, "ItemBar", Place::Flow({14, kItemBox - 40}));
  auto* bar = barObject->AddComponent<Scrollbar>();
  bar->direction = ScrollbarDirection::BottomToTop;
  scroll->verticalScrollbar = Handle<Scrollbar>(bar);

  Object* steps = Column(world, area, "ItemSteps", Place::Flow({140, kItemBox - 20}), {.gap = 30});
  auto* stepper = area->AddComponent<ScrollControl>();
  stepper->content = content->handle();
  stepper->bar = Handle<Scrollbar>(bar);
  stepper->direction = Direction::Vertical;
  stepper->speed = 12;
  ScrollButtons buttons = BuildScrollButtons(world, steps, *stepper, {140, 140});
  buttons.prev->object().SetAsFirstSibling();  // up above down

  stage.removeBtn = Handle<Button>(takeOff);
  stage.lockBtn = Handle<Button>(lock);
  stage.lockedLook = locked->handle();
  stage.itemScroll = Handle<ScrollRect>(scroll);
  stage.itemContentPanel = Handle<RectTransform>(content->GetComponent<RectTransform>());
  stage.itemBtnPrefab = itemTemplate->object().handle();
  stage.itemBox = Handle<TabGroup>(items);
}

}  // namespace

void BuildCustomPanel(World& world, Object* canvas, StageControl& stage) {
  const Theme& theme = DefaultTheme();
  // The backdrop runs on under the banner, so that no stage shows between
  // them, and past the bottom edge, so that only its top corners are round;
  // it spans the whole screen's width (the panels on it stay phone-wide).
  Place under = Place::At(Anchor::Bottom, {0, kBanner + kPanel + theme.cardRadius}, {0, -theme.cardRadius});
  under.anchorMin = Anchor::BottomLeft;
  under.anchorMax = Anchor::BottomRight;
  // In landscape it is the whole right side, past the screen's edges, so
  // only its left corners are round.
  if (Landscape()) {
    const float r = theme.cardRadius;
    under = Place::Fill({RectTransform::CanvasSize().x - kSidePanel, -r, -r, -r});
  }
  Object* backdrop = Panel(world, canvas, "CustomBackdrop", under);
  Card(backdrop, theme.card, theme.cardRadius, true);
  Object* panel = Column(world, canvas, "CustomPanel", PanelPlace(), {.fromStart = true});

  Object* menus = Panel(world, panel, "Menus", Place::Flow({1080, 2 * kRow}));
  Object* menu = Prefab(&BuildCharacterMenu).Instantiate(world, menus);
  stage.characterMenu = Handle<CharacterMenu>(menu->GetComponent<CharacterMenu>());

  Object* slotRow = Row(world, panel, "SlotRow", Place::Flow({1080, kRow}), {.gap = 20});
  // Filled by the palettes: one paint slot per colour of the shown item.
  TabRow(Panel(world, slotRow, "PaintSlots", Place::Flow({870, kRow})));
  Panel(world, slotRow, "RandomColorPlace", Place::Flow({150, 130}));

  BuildItemBox(world, panel, stage);
}

}  // namespace plumora::play_scene
