/*
 * Builds the ready-made widgets in a headless world and checks what a player would get: the
 * colours and marks of tabs, the scrolling of held buttons, and the sizes of the dialog card and
 * the loading bar. Pointer input is aimed at centres computed from the widgets' rectangles. Looks
 * take time to play, so the tab test runs the world for half a second before comparing colours,
 * while scrolling is counted in single steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "tests/testkit/HeadlessWorld.h"
#include "widgets/TabGroup.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

// Allows a difference of just under 1e-4 per channel, alpha included, since an animated colour
// need not land on the exact value.
bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
         std::abs(a.a - b.a) < 1e-4f;
}

struct Screen {
  testkit::HeadlessWorld w;
  UiInput input{w.world()};
  Object* canvas = nullptr;
  Screen() {
    canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
  }
  static Vec2 Centre(const Object& o) {
    Rect r = RectOf(o);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
};

TEST(WidgetPrefabs, TabButtonsAnimateTheirLooksWithinHalfASecond) {
  Screen s;
  const Theme& theme = DefaultTheme();
  Object* row = s.w->CreateObject("Row", s.canvas);
  row->AddComponent<RectTransform>()->Stretch();
  auto* group = row->AddComponent<TabGroup>();
  TabBtn* a = BuildTabButton(s.w.world(), row, {.name = "A", .label = "Hair"});
  TabBtn* b = BuildTabButton(s.w.world(), row, {.name = "B", .icon = true});
  // Moves B aside so that the two tabs do not overlap and a tap at either centre reaches the tab
  // meant.
  b->object().localPosition.x = 300;
  group->AddTab(a);
  group->AddTab(b);
  auto background = [](TabBtn* t) { return t->object().GetComponent<UiImage>()->color; };
  auto mark = [](TabBtn* t) { return t->object().Find("Mark")->GetComponent<UiImage>()->color.a; };

  s.input.Tap(Screen::Centre(a->object()));
  EXPECT_EQ(group->selectedTab.get(), a);
  s.w.RunSeconds(0.5);
  EXPECT_TRUE(Near(background(a), theme.tabSelected));
  EXPECT_FLOAT_EQ(mark(a), 1);
  EXPECT_TRUE(Near(background(b), theme.tabNormal));
  EXPECT_FLOAT_EQ(mark(b), 0);

  s.input.PointerMove(Screen::Centre(b->object()));
  s.w.RunSeconds(0.5);
  EXPECT_TRUE(Near(background(b), theme.tabHover));
  s.input.Tap(Screen::Centre(b->object()));
  s.w.RunSeconds(0.5);
  EXPECT_TRUE(Near(background(b), theme.tabSelected));
  // Selecting B sends A back to its normal look, though the pointer is not on A.
  EXPECT_TRUE(Near(background(a), theme.tabNormal));
  EXPECT_FLOAT_EQ(mark(a), 0);

  // The icon tab carries an ImgBtn on its icon; the label tab a text.
  ASSERT_NE(b->object().GetComponent<ImgBtn>(), nullptr);
  EXPECT_EQ(b->object().GetComponent<ImgBtn>()->img->object().name(), "Icon");
  EXPECT_EQ(a->object().Find("Label")->GetComponent<Text>()->text, "Hair");
}

TEST(WidgetPrefabs, ScrollButtonsMoveWhileHeldAndStopOnRelease) {
  Screen s;
  Object* content = s.w->CreateObject("Content", s.canvas);
  auto* bar = s.w->CreateObject("Bar", s.canvas)->AddComponent<Scrollbar>();
  bar->SetValueWithoutNotify(0.5f);
  auto* control = s.w->CreateObject("Scroll", s.canvas)->AddComponent<ScrollControl>();
  control->content = content->handle();
  control->bar = Handle<Scrollbar>(bar);
  control->speed = 10;
  ScrollButtons buttons = BuildScrollButtons(s.w.world(), s.canvas, *control);
  // Keeps the two buttons apart, so that a press reaches the one it is aimed at.
  buttons.prev->object().localPosition.x = -300;
  EXPECT_EQ(control->nextBtn.get(), buttons.next->object().GetComponent<Animator>());
  EXPECT_EQ(control->preBtn.get(), buttons.prev->object().GetComponent<Animator>());

  Vec2 at = Screen::Centre(buttons.next->object());
  s.input.PointerMove(at);
  s.input.PointerDown(at);
  EXPECT_TRUE(control->isMoving);
  s.w.Step(2);
  // The press itself moves the content by speed, and so does a step while the button is held: 10 +
  // 2 * 10 = 30.
  EXPECT_FLOAT_EQ(content->localPosition.y, 30);
  s.input.PointerUp(at);
  EXPECT_FALSE(control->isMoving);
  s.w.Step(2);
  EXPECT_FLOAT_EQ(content->localPosition.y, 30);

  at = Screen::Centre(buttons.prev->object());
  s.input.PointerMove(at);
  s.input.PointerDown(at);
  s.input.PointerUp(at);
  // A press released before the next step still moves the content once, this time the other way:
  // 30 - 10 = 20.
  EXPECT_FLOAT_EQ(content->localPosition.y, 20);
  s.w.RunSeconds(0.5);  // the inactive look has played
  EXPECT_EQ(buttons.prev->object().GetComponent<Animator>()->lastPlayed(), "InActive");
}

// The dialog's card is as tall as its message and the shown row of buttons,
// centred, with the message above the buttons and both inside the card.
TEST(WidgetPrefabs, TheDialogCardIsSizedToItsMessage) {
  Screen s;
  Warning* warning = BuildDialog(s.w.world(), s.canvas);
  Object* card = warning->object().Find("WarningPanel/Card");
  auto inside = [](Rect outer, Rect r) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
           r.y + r.height <= outer.y + outer.height;
  };
  // The messages grow in length, so a height is compared with the one before it. Equal heights
  // pass, as two messages may take the same number of lines.
  float lastHeight = 0;
  for (const char* message : {"unable to download assets", "Downloading assets is recommended with Wi-Fi.",
                              "A much longer message that needs three lines or more in the card to say "
                              "everything it has to say to the player."}) {
    SCOPED_TRACE(message);
    warning->CallRetry(message, nullptr);
    // The card gets its size from the layout pass, so the rectangles fit the new message once this
    // has run.
    RebuildLayouts(s.w.world());
    Rect c = RectOf(*card), text = RectOf(warning->description->object());
    Rect row = RectOf(*warning->retryPanel);
    EXPECT_EQ(c.width, 860);
    // 960 is half of the canvas height of 1920, so a taller card must grow upwards and downwards
    // alike.
    EXPECT_FLOAT_EQ(c.y + c.height / 2, 960) << "centred";
    EXPECT_GE(c.height, lastHeight) << "a longer message, a taller card";
    EXPECT_LT(c.height, 560) << "no empty gap below a short message";
    EXPECT_TRUE(inside(c, text) && inside(c, row));
    // Here y grows upwards: the lower edge of the text is compared with the upper edge of the row,
    // which is y + height.
    EXPECT_GT(text.y, row.y + row.height) << "the message above the buttons";
    lastHeight = c.height;
    // No action was stored, so this just closes the dialog before the next message.
    warning->DoAction();
  }
}

TEST(WidgetPrefabs, TheLoadingBarHasItsSize) {
  Screen s;
  LoadingBar* loading = BuildLoadingBar(s.w.world(), s.canvas);
  EXPECT_EQ(RectOf(loading->bar->object()).width, 800);
  EXPECT_EQ(RectOf(loading->bar->object()).height, 40);
}

}  // namespace
}  // namespace plumora
