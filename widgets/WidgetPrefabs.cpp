/*
 * Assembles the standard widgets in code: a builder creates the objects, adds the components and
 * stores handles to the parts where a component needs them, while the BuildScope at its top holds
 * Awake back until that is done. Visual feedback comes from TintClip clips registered under the
 * trigger names that TabBtn and ScrollControl set, so a name changed on one side must change on
 * the other. The child name "Mark" ties a tab's strip to its clips in the same way.
 */
#include "widgets/WidgetPrefabs.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "widgets/FitToText.h"

namespace plumora {
namespace {

// Linear blend of all four channels: from 0.2 to 1.0 at t = 0.5 gives 0.6; t = 0 keeps `from` and
// t = 1 gives `to`.
Color Towards(Color from, Color to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

// Clips keep no state of their own (every copy of a template builds its
// animator's clips afresh): each frame moves the current colour part of the
// way, reaching the target exactly at the clip's end.
AnimClip TintClip(Color target, float markAlpha, float seconds) {
  AnimClip clip;
  clip.duration = seconds;
  clip.apply = [target, markAlpha](Object& self, float t) {
    if (auto* image = self.GetComponent<UiImage>()) image->color = Towards(image->color, target, t);
    // A negative markAlpha means the clip leaves the mark as it is; 0 fades it out and 1 fades it
    // in.
    if (markAlpha < 0) return;
    if (Object* mark = self.Find("Mark"))
      if (auto* image = mark->GetComponent<UiImage>()) image->color.a += (markAlpha - image->color.a) * t;
  };
  return clip;
}

Object* ButtonRow(World& world, Object* parent, const std::string& name) {
  // Two 340-wide buttons and the gap of 40 take 720 of the row's 780.
  Object* row = Row(world, parent, name, Place::Flow({780, 120}), {.gap = 40});
  row->SetActive(false);
  return row;
}

Button* DialogButton(World& world, Object* row, const std::string& name, Color color) {
  return PillButton(world, row, name, name, Place::Flow({340, 120}), color, DefaultTheme().button);
}

}  // namespace

Warning* BuildDialog(World& world, Object* parent, const Place& cardPlace) {
  World::BuildScope scope(world);
  const Theme& theme = DefaultTheme();

  Object* root = Panel(world, parent, "Dialog", Place::Fill());
  auto* warning = root->AddComponent<Warning>();

  Object* panel = Panel(world, root, "WarningPanel", Place::Fill());
  // Hides everything below in one go, while the root that carries the Warning stays active.
  panel->SetActive(false);
  Card(Panel(world, panel, "Backdrop", Place::Fill()), theme.dim, 0, true);  // nothing behind reacts

  // The card is as tall as its message and the shown rows of buttons (the
  // columns leave hidden rows out).
  Object* card = Column(world, panel, "Card", cardPlace,
                        {.gap = theme.gap + 4, .padding = {.bottom = 36, .top = 40}, .fit = true});
  Card(card, theme.card, 40, true);

  Text* text = TextBlock(world, card, "Message", "", theme.body, 760);
  // Relies on TextBlock having put a FitToText on the text's object. Warning::SetMessage finds the
  // same component and refits through it, so each new message gets its own size.
  text->object().GetComponent<FitToText>()->minSize = 60;
  Object* buttons = Column(world, card, "Buttons", Place::Flow({780, 0}), {.gap = 20, .fit = true});


  Object* yn = ButtonRow(world, buttons, "YNPanel");
  DialogButton(world, yn, "Yes", theme.affirm)->onClick.AddSceneBinding(Bind(warning, &Warning::DoAction));
  DialogButton(world, yn, "No", theme.negate)->onClick.AddSceneBinding(Bind(warning, &Warning::CancelAction));
  Object* retry = ButtonRow(world, buttons, "RetryPanel");
  DialogButton(world, retry, "Retry", theme.affirm)->onClick.AddSceneBinding(Bind(warning, &Warning::DoAction));
  Object* warn = ButtonRow(world, buttons, "WarnPanel");
  // OK takes the cancel path, so a doAction still stored by an earlier call is not run by it, only
  // cleared when the dialog closes.
  DialogButton(world, warn, "OK", theme.affirm)->onClick.AddSceneBinding(Bind(warning, &Warning::CancelAction));
  Object* cont = ButtonRow(world, buttons, "ContinuePanel");
  DialogButton(world, cont, "Continue", theme.affirm)->onClick.AddSceneBinding(Bind(warning, &Warning::DoAction));

  // Warning reaches its parts through these handles alone; a panel left unset here would be
  // skipped by Show without any error.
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
  const Theme& theme = DefaultTheme();

  Object* root = Panel(world, parent, "LoadingBar", Place::At(Anchor::Centre, {800, 130}));
  auto* loading = root->AddComponent<LoadingBar>();

  Text* text = Label(world, root, "Detail", "", theme.caption.OneLine(), Place::TopStrip(64));
  // Notices (a sentence, not a counter) shrink to the strip: two lines of
  // the smallest size still fit it.
  auto* fit = text->object().AddComponent<FitToText>();
  fit->label = Handle<Text>(text);
  fit->shrinkFont = true;
  // A starting value: ProgressNotice overwrites it with the size saved from the label before each
  // fit.
  fit->fontSize = theme.caption.size;
  // Two lines at 26 take 52 of the strip's height of 64, leaving 12 for line spacing.
  fit->minFontSize = 26;

  Object* barObject = Panel(world, root, "Bar", Place::At(Anchor::Bottom, {800, 40}));
  Card(barObject, theme.track, 20);  // progress is shown, never dragged
  Object* fill = Panel(world, barObject, "Fill", Place::Fill());
  Card(fill, theme.fill, 20);
  auto* slider = barObject->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 1;
  slider->fillRect = fill->handle();
  slider->SetValueWithoutNotify(0);

  loading->bar = Handle<Slider>(slider);
  loading->loadDetail = Handle<Text>(text);
  loading->detailFit = Handle<FitToText>(fit);
  return loading;
}

void AddTabLooks(Animator& animator, const Theme& theme) {
  // Normal clears the mark and Selected brings it to full alpha. Hover passes -1, so it changes
  // the tab's tint without touching the mark.
  animator.AddTriggerClip("Normal", TintClip(theme.tabNormal, 0, 0.15f));
  animator.AddTriggerClip("Hover", TintClip(theme.tabHover, -1, 0.1f));
  animator.AddTriggerClip("Selected", TintClip(theme.tabSelected, 1, 0.2f));
}

TabBtn* BuildTabButton(World& world, Object* parent, const TabButtonLook& look) {
  World::BuildScope scope(world);
  const Theme& theme = DefaultTheme();

  Object* tab = Panel(world, parent, look.name, Place::At(Anchor::Centre, look.size));
  Card(tab, theme.tabNormal, 28, true);

  // A strip along the bottom edge, as wide as the tab less half its height.
  Place strip = Place::At(Anchor::Bottom, {0, 10}, {0, 10});
  strip.anchorMin = Anchor::BottomLeft;
  strip.anchorMax = Anchor::BottomRight;
  // The anchors sit on both bottom corners, so size.x is added to the tab's width. For the default
  // 200 x 120 tab it is -60, which leaves a strip 140 wide.
  strip.size.x = -look.size.y * 0.5f;
  Object* mark = Panel(world, tab, "Mark", strip);
  Color markColor = theme.accent;
  // Starts transparent to match the normal look; the Selected clip raises the alpha, so the mark's
  // object stays active throughout.
  markColor.a = 0;
  Card(mark, markColor, 5);

  if (look.icon) {
    UiImage* image = Picture(Panel(world, tab, "Icon", Place::Fill({12, 24, 12, 12})), Color{});
    tab->AddComponent<ImgBtn>()->img = Handle<UiImage>(image);
  }
  if (!look.label.empty()) Label(world, tab, "Label", look.label, theme.body.Sized(look.fontSize), Place::Fill());

  // The animator goes on the tab's own object because TabBtn::Anim looks for it there when the
  // button wakes.
  AddTabLooks(*tab->AddComponent<Animator>(), theme);
  return tab->AddComponent<TabBtn>();
}

ScrollButtons BuildScrollButtons(World& world, Object* parent, ScrollControl& control, Vec2 size) {
  World::BuildScope scope(world);
  const Theme& theme = DefaultTheme();
  // Read once, at build time: set the control's direction before calling, as the arrows do not
  // follow a later change.
  bool vertical = control.direction == Direction::Vertical;

  // Vertically "next" raises the content to show what lies below; horizontally
  // it moves the content left to show what lies to the right.
  auto make = [&](const std::string& name, const char* arrow, void (ScrollControl::*move)(),
                  Handle<Animator>& slot) {
    Object* o = Panel(world, parent, name, Place::At(Anchor::Centre, size));
    // Half the height as radius makes the default 120 x 120 button a circle of radius 60.
    Card(o, theme.scrollIdle, size.y / 2, true);
    Label(world, o, "Arrow", arrow, theme.body.Sized(size.y * 0.45f), Place::Fill());
    auto* animator = o->AddComponent<Animator>();
    // These buttons have no "Mark" child, so both clips pass -1 and tint the image alone.
    animator->AddTriggerClip("Active", TintClip(theme.accent, -1, 0.1f));
    animator->AddTriggerClip("InActive", TintClip(theme.scrollIdle, -1, 0.2f));
    auto* trigger = o->AddComponent<PointerTrigger>();
    trigger->onDown.AddSceneBinding(Bind(&control, move));
    // Both buttons share Stop, so releasing either one ends every running movement and sends both
    // animators to InActive.
    trigger->onUp.AddSceneBinding(Bind(&control, &ScrollControl::Stop));
    // `slot` refers to the control's own nextBtn or preBtn, so this assignment is what lets Move
    // and Stop reach the new animator. Building a second pair for the same control redirects them
    // to the newer buttons.
    slot = Handle<Animator>(animator);
    return trigger;
  };
  ScrollButtons out;
  out.next = make("Next", vertical ? "\u25BC" : "\u25B6", &ScrollControl::MoveNext, control.nextBtn);
  out.prev = make("Prev", vertical ? "\u25B2" : "\u25C0", &ScrollControl::MovePrev, control.preBtn);
  return out;
}

}  // namespace plumora
