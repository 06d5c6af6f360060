#include "widgets/WidgetPrefabs.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace plumora {
namespace {

constexpr Vec2 kCentre{0.5f, 0.5f};

Color Towards(Color from, Color to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

// Clips keep no state of their own (animators copy their clips when a
// template is cloned): each frame moves the current colour part of the way,
// reaching the target exactly at the clip's end.
AnimClip TintClip(Color target, float markAlpha, float seconds) {
  AnimClip clip;
  clip.duration = seconds;
  clip.apply = [target, markAlpha](Object& self, float t) {
    if (auto* image = self.GetComponent<UiImage>()) image->color = Towards(image->color, target, t);
    if (markAlpha < 0) return;
    if (Object* mark = self.Find("Mark"))
      if (auto* image = mark->GetComponent<UiImage>()) image->color.a += (markAlpha - image->color.a) * t;
  };
  return clip;
}

Object* Box(World& world, Object* parent, const std::string& name) { return BuildBox(world, parent, name); }

UiImage* Card(Object* o, Color color, float radius, bool takesPointer = true) {
  return AddRoundedImage(o, color, radius, takesPointer);
}

Text* Label(World& world, Object* parent, const std::string& name, const std::string& text, float size) {
  Object* o = Box(world, parent, name);
  o->GetComponent<RectTransform>()->Stretch();
  auto* label = o->AddComponent<Text>();
  label->text = text;
  label->fontSize = size;
  label->color = DefaultWidgetTheme().ink;
  return label;
}

Object* ButtonRow(World& world, Object* parent, const std::string& name) {
  Object* row = Box(world, parent, name);
  row->GetComponent<RectTransform>()->sizeDelta = {780, 120};
  auto* layout = row->AddComponent<LayoutGroup>(LayoutKind::Horizontal);
  layout->spacing = {40, 0};
  layout->centerChildren = true;
  row->SetActive(false);
  return row;
}

}  // namespace

const WidgetTheme& DefaultWidgetTheme() {
  static const WidgetTheme theme;
  return theme;
}

Button* BuildTextButton(World& world, Object* parent, const std::string& name, const std::string& label,
                        Vec2 size, Color color) {
  World::BuildScope scope(world);
  Object* o = Box(world, parent, name);
  o->GetComponent<RectTransform>()->Place(kCentre, size);
  Card(o, color, size.y / 2);
  auto* button = o->AddComponent<Button>();
  Label(world, o, "Label", label, 48)->bold = true;
  return button;
}

Warning* BuildDialog(World& world, Object* parent) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();

  Object* root = Box(world, parent, "Dialog");
  root->GetComponent<RectTransform>()->Stretch();
  auto* warning = root->AddComponent<Warning>();

  Object* panel = Box(world, root, "WarningPanel");
  panel->GetComponent<RectTransform>()->Stretch();
  panel->SetActive(false);
  Object* backdrop = Box(world, panel, "Backdrop");
  backdrop->GetComponent<RectTransform>()->Stretch();
  Card(backdrop, theme.dim, 0);  // takes the pointer, so nothing behind reacts

  Object* card = Box(world, panel, "Card");
  card->GetComponent<RectTransform>()->Place(kCentre, {860, 560});
  Card(card, theme.card, 40);

  Object* message = Box(world, card, "Message");
  message->GetComponent<RectTransform>()->Stretch(50, 300, 50, 40);
  auto* text = message->AddComponent<Text>();
  text->fontSize = 48;
  text->wrap = true;
  text->alignment = TextAlign::Center;
  text->color = theme.ink;

  Object* buttons = Box(world, card, "Buttons");
  buttons->GetComponent<RectTransform>()->Stretch(40, 20, 40, 280);
  auto* column = buttons->AddComponent<LayoutGroup>(LayoutKind::Vertical);
  column->spacing = {0, 20};
  column->centerChildren = true;

  Vec2 wide{340, 120};
  Object* yn = ButtonRow(world, buttons, "YNPanel");
  BuildTextButton(world, yn, "Yes", "Yes", wide, theme.affirm)
      ->onClick.AddSceneBinding(Bind(warning, &Warning::DoAction));
  BuildTextButton(world, yn, "No", "No", wide, theme.negate)
      ->onClick.AddSceneBinding(Bind(warning, &Warning::CancelAction));
  Object* retry = ButtonRow(world, buttons, "RetryPanel");
  BuildTextButton(world, retry, "Retry", "Retry", wide, theme.affirm)
      ->onClick.AddSceneBinding(Bind(warning, &Warning::DoAction));
  Object* warn = ButtonRow(world, buttons, "WarnPanel");
  BuildTextButton(world, warn, "OK", "OK", wide, theme.affirm)
      ->onClick.AddSceneBinding(Bind(warning, &Warning::CancelAction));
  Object* cont = ButtonRow(world, buttons, "ContinuePanel");
  BuildTextButton(world, cont, "Continue", "Continue", wide, theme.affirm)
      ->onClick.AddSceneBinding(Bind(warning, &Warning::DoAction));

  warning->warningPanel = panel->handle();
  warning->description = Handle<Text>(text);
  warning->ynPanel = yn->handle();
  warning->retryPanel = retry->handle();
  warning->warnPanel = warn->handle();
  warning->continuePanel = cont->handle();
  return warning;
}

LoadingBar* BuildLoadingBar(World& world, Object* parent) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();

  Object* root = Box(world, parent, "LoadingBar");
  root->GetComponent<RectTransform>()->Place(kCentre, {800, 130});
  auto* loading = root->AddComponent<LoadingBar>();

  Object* detail = Box(world, root, "Detail");
  detail->GetComponent<RectTransform>()->AlongTop(64);
  auto* text = detail->AddComponent<Text>();
  text->fontSize = 44;
  text->wrap = false;
  text->color = theme.ink;

  Object* barObject = Box(world, root, "Bar");
  barObject->GetComponent<RectTransform>()->Place({0.5f, 0}, {800, 40});
  Card(barObject, theme.track, 20, false);  // progress is shown, never dragged
  Object* fill = Box(world, barObject, "Fill");
  fill->GetComponent<RectTransform>()->Stretch();
  Card(fill, theme.fill, 20, false);
  auto* slider = barObject->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 1;
  slider->fillRect = fill->handle();
  slider->SetValueWithoutNotify(0);

  loading->bar = Handle<Slider>(slider);
  loading->loadDetail = Handle<Text>(text);
  return loading;
}

void AddTabLooks(Animator& animator, const WidgetTheme& theme) {
  animator.AddTriggerClip("Normal", TintClip(theme.tabNormal, 0, 0.15f));
  animator.AddTriggerClip("Hover", TintClip(theme.tabHover, -1, 0.1f));
  animator.AddTriggerClip("Selected", TintClip(theme.tabSelected, 1, 0.2f));
}

TabBtn* BuildTabButton(World& world, Object* parent, const TabButtonLook& look) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();

  Object* tab = Box(world, parent, look.name);
  tab->GetComponent<RectTransform>()->Place(kCentre, look.size);
  Card(tab, theme.tabNormal, 28);

  Object* mark = Box(world, tab, "Mark");
  auto* markRect = mark->GetComponent<RectTransform>();
  markRect->anchorMin = {0, 0};
  markRect->anchorMax = {1, 0};
  markRect->pivot = {0.5f, 0};
  markRect->sizeDelta = {-look.size.y * 0.5f, 10};
  markRect->SetAnchoredPosition({0, 10});
  Color markColor = theme.accent;
  markColor.a = 0;
  Card(mark, markColor, 5, false);

  if (look.icon) {
    Object* icon = Box(world, tab, "Icon");
    icon->GetComponent<RectTransform>()->Stretch(12, 24, 12, 12);
    UiImage* image = Card(icon, Color{}, 0, false);
    image->preserveAspect = true;
    tab->AddComponent<ImgBtn>()->img = Handle<UiImage>(image);
  }
  if (!look.label.empty()) Label(world, tab, "Label", look.label, look.fontSize);

  AddTabLooks(*tab->AddComponent<Animator>(), theme);
  return tab->AddComponent<TabBtn>();
}

ScrollButtons BuildScrollButtons(World& world, Object* parent, ScrollControl& control, Vec2 size) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();
  bool vertical = control.direction == Direction::Vertical;

  // Vertically "next" raises the content to show what lies below; horizontally
  // it moves the content left to show what lies to the right.
  auto make = [&](const std::string& name, const char* arrow, void (ScrollControl::*move)(),
                  Handle<Animator>& slot) {
    Object* o = Box(world, parent, name);
    o->GetComponent<RectTransform>()->Place(kCentre, size);
    Card(o, theme.scrollIdle, size.y / 2);
    Label(world, o, "Arrow", arrow, size.y * 0.45f);
    auto* animator = o->AddComponent<Animator>();
    animator->AddTriggerClip("Active", TintClip(theme.accent, -1, 0.1f));
    animator->AddTriggerClip("InActive", TintClip(theme.scrollIdle, -1, 0.2f));
    auto* trigger = o->AddComponent<PointerTrigger>();
    trigger->onDown.AddSceneBinding(Bind(&control, move));
    trigger->onUp.AddSceneBinding(Bind(&control, &ScrollControl::Stop));
    slot = Handle<Animator>(animator);
    return trigger;
  };
  ScrollButtons out;
  out.next = make("Next", vertical ? "\u25BC" : "\u25B6", &ScrollControl::MoveNext, control.nextBtn);
  out.prev = make("Prev", vertical ? "\u25B2" : "\u25C0", &ScrollControl::MovePrev, control.preBtn);
  return out;
}

Object* BuildBox(World& world, Object* parent, const std::string& name) {
  Object* o = world.CreateObject(name, parent);
  o->AddComponent<RectTransform>();
  return o;
}

UiImage* AddRoundedImage(Object* object, Color color, float radius, bool takesPointer) {
  auto* image = object->AddComponent<UiImage>();
  image->color = color;
  image->cornerRadius = radius;
  image->raycastTarget = takesPointer;
  return image;
}

}  // namespace plumora
