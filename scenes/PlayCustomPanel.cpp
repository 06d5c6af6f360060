// The custom-mode panel: the template character menu (category tabs and the
// template entry box), the paint-slot row with the random-colour place, and
// the item box: a scrolling grid with the take-off button first and stepping
// buttons beside it.

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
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
  TabBtn* tab = BuildTabButton(world, parent, look);
  tab->object().GetComponent<RectTransform>()->Place({0, 1}, look.size);
  tab->tabGroup = Handle<TabGroup>(&group);
  tab->object().SetActive(false);
  group.selectedTab = Handle<TabBtn>(tab);
  return tab;
}

// One category's row of entry tabs; copied once per category.
Object* BuildEntryBox(World& world, Object* parent) {
  World::BuildScope scope(world);
  Object* box = BuildBox(world, parent, "EntryBox");
  box->GetComponent<RectTransform>()->Stretch();
  TabRow(box);
  auto* group = box->AddComponent<TabGroup>();
  TemplateTab(world, box, "EntryTab", *group);
  AddActiveClips(*box->AddComponent<Animator>(), {0, 0});
  box->SetPrefab(&BuildEntryBox);
  return box;
}

// One character's menu; copied once per character and for the background.
Object* BuildCharacterMenu(World& world, Object* parent) {
  World::BuildScope scope(world);
  Object* root = BuildBox(world, parent, "CharacterMenu");
  root->GetComponent<RectTransform>()->Stretch();
  auto* menu = root->AddComponent<CharacterMenu>();

  Object* categories = BuildBox(world, root, "CategoryPanel");
  Strip(categories, kCategoryBottom - kBanner, kRow);
  auto* categoryAnimator = categories->AddComponent<Animator>();
  AddActiveClips(*categoryAnimator, {0, -80});
  TabRow(categories);
  auto* categoryGroup = categories->AddComponent<TabGroup>();
  TemplateTab(world, categories, "CategoryTab", *categoryGroup);

  Object* entries = BuildBox(world, root, "CustomMenuPanel");
  Strip(entries, kEntryBottom - kBanner, kRow);
  auto* entryAnimator = entries->AddComponent<Animator>();
  AddActiveClips(*entryAnimator, {0, -80});
  Object* box = BuildEntryBox(world, entries);

  menu->categoryPanel = Handle<Animator>(categoryAnimator);
  menu->customMenuPanel = Handle<Animator>(entryAnimator);
  menu->categoryBox = Handle<TabGroup>(categoryGroup);
  menu->customMenuBox = Handle<TabGroup>(box->GetComponent<TabGroup>());
  root->SetPrefab(&BuildCharacterMenu);
  return root;
}

void BuildItemBox(World& world, Object* panel, StageControl& stage) {
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* area = BuildBox(world, panel, "ItemArea");
  Strip(area, 0, kItemBox);

  Object* view = BuildBox(world, area, "ItemScroll");
  view->GetComponent<RectTransform>()->Stretch(20, 10, 190, 10);
  AddRoundedImage(view, Color::FromBytes(255, 255, 255, 200), 32, true);
  auto* scroll = view->AddComponent<ScrollRect>();

  Object* content = BuildBox(world, view, "ItemContent");
  content->GetComponent<RectTransform>()->AlongTop(0);
  auto* grid = content->AddComponent<LayoutGroup>(LayoutKind::Grid);
  grid->cellSize = {140, 140};
  grid->spacing = {16, 16};
  grid->padding = {16, 16, 16, 16};
  grid->fitHeight = true;
  auto* items = content->AddComponent<TabGroup>();
  scroll->content = content->handle();

  Button* takeOff = BuildTextButton(world, content, "TakeOff", "\xE2\x9C\x95", {140, 140}, theme.negate);
  takeOff->object().Find("Label")->GetComponent<Text>()->fontSize = 72;
  takeOff->object().SetActive(false);

  TabButtonLook look;
  look.name = "ItemBtn";
  look.size = {140, 140};
  look.icon = true;
  TabBtn* itemTemplate = BuildTabButton(world, view, look);
  itemTemplate->object().SetActive(false);

  Object* barObject = BuildBox(world, area, "ItemBar");
  barObject->GetComponent<RectTransform>()->Place({1, 0.5f}, {14, kItemBox - 40}, {-176, 0});
  auto* bar = barObject->AddComponent<Scrollbar>();
  bar->direction = ScrollbarDirection::BottomToTop;
  scroll->verticalScrollbar = Handle<Scrollbar>(bar);

  auto* stepper = area->AddComponent<ScrollControl>();
  stepper->content = content->handle();
  stepper->bar = Handle<Scrollbar>(bar);
  stepper->direction = Direction::Vertical;
  stepper->speed = 12;
  ScrollButtons buttons = BuildScrollButtons(world, area, *stepper, {140, 140});
  buttons.prev->object().GetComponent<RectTransform>()->Place({1, 1}, {140, 140}, {-20, -12});
  buttons.next->object().GetComponent<RectTransform>()->Place({1, 0}, {140, 140}, {-20, 12});

  stage.removeBtn = Handle<Button>(takeOff);
  stage.itemScroll = Handle<ScrollRect>(scroll);
  stage.itemContentPanel = Handle<RectTransform>(content->GetComponent<RectTransform>());
  stage.itemBtnPrefab = itemTemplate->object().handle();
  stage.itemBox = Handle<TabGroup>(items);
}

}  // namespace

void BuildCustomPanel(World& world, Object* canvas, StageControl& stage) {
  Object* panel = BuildBox(world, canvas, "CustomPanel");
  Strip(panel, kBanner, kPanelTop - kBanner);
  AddRoundedImage(panel, Color::FromBytes(0xff, 0xf8, 0xfb, 0xf0), 48, true);

  Object* menus = BuildBox(world, panel, "Menus");
  menus->GetComponent<RectTransform>()->Stretch();
  Object* menu = BuildCharacterMenu(world, menus);
  stage.characterMenu = Handle<CharacterMenu>(menu->GetComponent<CharacterMenu>());

  // Filled by the palettes: one paint slot per colour of the shown item.
  Object* slots = BuildBox(world, panel, "PaintSlots");
  Strip(slots, kSlotBottom - kBanner, kRow).sizeDelta.x = -200;
  slots->GetComponent<RectTransform>()->SetAnchoredPosition({-100, kSlotBottom - kBanner});
  TabRow(slots);
  Object* random = BuildBox(world, panel, "RandomColorPlace");
  random->GetComponent<RectTransform>()->Place({1, 0}, {150, 130}, {-20, kSlotBottom - kBanner + 10});

  BuildItemBox(world, panel, stage);
}

}  // namespace plumora::play_scene
