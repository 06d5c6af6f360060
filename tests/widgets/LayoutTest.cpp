// The builder vocabulary: where Place puts things, how stacks stack, and the
// labels and chips that size themselves from their text.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Canvas.h"
#include "tests/testkit/HeadlessWorld.h"
#include "widgets/EmptyListHint.h"
#include "widgets/FitToText.h"
#include "widgets/Layout.h"

namespace plumora {
namespace {

// One canvas in a world of its own, so panels of one test never shift those of another. The
// expected numbers below rest on its size, 1080 x 1920 units.
struct Screen {
  testkit::HeadlessWorld w;
  Object* canvas = nullptr;
  Screen() {
    canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();
  }
  static Rect At(Object* o) { return RectOf(*o); }
};

TEST(Layout, PlaceAtMeasuresInsetsInwardFromTheEdgesItsAnchorTouches) {
  struct Case {
    const char* name;
    Vec2 anchor;
    Vec2 inset;
    Rect expected;  // x, y (lower left, y up), width, height on the 1080 x 1920 canvas
  };
  // Top right: x = 1080 - 36 - 200 = 844 and y = 1920 - 28 - 100 = 1792. The centre touches no
  // edge, so its inset is a plain shift right and up: x = 540 - 100 + 10 = 450, y = 960 - 50 + 40
  // = 950. A negative inset pushes the panel out past the edge.
  const Case cases[] = {
      {"top left", Anchor::TopLeft, {36, 28}, {36, 1920 - 28 - 100, 200, 100}},
      {"top right", Anchor::TopRight, {36, 28}, {1080 - 36 - 200, 1920 - 28 - 100, 200, 100}},
      {"bottom", Anchor::Bottom, {0, 30}, {440, 30, 200, 100}},
      {"centre shifts up", Anchor::Centre, {10, 40}, {450, 950, 200, 100}},
      {"hangs over the corner", Anchor::TopRight, {-34, -34}, {1080 + 34 - 200, 1920 + 34 - 100, 200, 100}},
  };
  Screen s;
  for (const Case& c : cases) {
    Object* o = Panel(s.w.world(), s.canvas, c.name, Place::At(c.anchor, {200, 100}, c.inset));
    Rect r = Screen::At(o);
    EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.name;
    EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.name;
    EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.name;
    EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.name;
  }
  // The second inset is the bottom one and the fourth the top one: width 1080 - 30 - 30 = 1020,
  // height 1920 - 170 - 40 = 1710.
  Rect fill = Screen::At(Panel(s.w.world(), s.canvas, "fill", Place::Fill({30, 170, 30, 40})));
  EXPECT_FLOAT_EQ(fill.x, 30);
  EXPECT_FLOAT_EQ(fill.y, 170);
  EXPECT_FLOAT_EQ(fill.width, 1020);
  EXPECT_FLOAT_EQ(fill.height, 1710);
}

TEST(Layout, AFittedColumnStacksItsChildrenFromItsTopWithGapsAndCentresThemAcross) {
  Screen s;
  World& w = s.w.world();
  // The height of 0 is only a placeholder: with `fit` the column takes its height from its visible
  // children, and its top edge stays 170 below the canvas top.
  Object* column = Column(w, s.canvas, "Column", Place::At(Anchor::Top, {1080, 0}, {0, 170}), {.gap = 20, .fit = true});
  Object* a = Panel(w, column, "A", Place::Flow({900, 240}));
  Object* hidden = Panel(w, column, "Hidden", Place::Flow({900, 500}));
  // Were it counted, its 500 and one more gap of 20 would push B down by 520.
  hidden->SetActive(false);
  Object* b = Panel(w, column, "B", Place::Flow({600, 160}));
  // Positions and the fitted height are read only after this pass has placed the children.
  RebuildLayouts(w);

  EXPECT_FLOAT_EQ(Screen::At(a).y + Screen::At(a).height, 1920 - 170);
  // Centred across: (1080 - 900) / 2 = 90, and for B (1080 - 600) / 2 = 240.
  EXPECT_FLOAT_EQ(Screen::At(a).x, 90);
  EXPECT_FLOAT_EQ(Screen::At(b).y + Screen::At(b).height, 1920 - 170 - 240 - 20) << "hidden children take no room";
  EXPECT_FLOAT_EQ(Screen::At(b).x, 240);
  // Two visible children have one gap between them, and none is added at the ends: 420.
  EXPECT_FLOAT_EQ(Screen::At(column).height, 240 + 20 + 160);

  // A stack longer than its run keeps the run at its start only when asked.
  Object* list = Column(w, s.canvas, "List", Place::At(Anchor::Centre, {960, 1000}), {.gap = 18, .fromStart = true});
  Object* first = Panel(w, list, "First", Place::Flow({960, 248}));
  RebuildLayouts(w);
  // The child's top edge meets the list's top edge, leaving the other 752 of the 1000 units free
  // below it.
  EXPECT_FLOAT_EQ(Screen::At(first).y + Screen::At(first).height, Screen::At(list).y + 1000);
}

TEST(Layout, TextSizesItselfFromItsText) {
  Screen s;
  World& w = s.w.world();
  TextStyle style{.size = 46};
  Text* one = TextBlock(w, s.canvas, "One", "A short line.", style, 760);
  Text* three = TextBlock(w, s.canvas, "Three", "First line.\nSecond line.\nThird line.", style, 760);
  float oneHigh = one->object().GetComponent<RectTransform>()->Size().y;
  float threeHigh = three->object().GetComponent<RectTransform>()->Size().y;
  // The later checks compare heights with this one, so a line of almost no height would make them
  // meaningless; stop here instead.
  ASSERT_GT(oneHigh, 40) << "fonts missing?";
  // A fifth of a line is allowed, since line spacing need not make three lines exactly three times
  // one.
  EXPECT_NEAR(threeHigh, 3 * oneHigh, oneHigh * 0.2f);

  // Wrapping at the width makes more lines, not a wider block.
  Text* wrapped = TextBlock(w, s.canvas, "Wrapped", std::string(60, 'm') + " " + std::string(60, 'm'), style, 400);
  // The width is exactly the limit given, while the height must exceed 1.8 single lines, so at
  // least one break was made.
  EXPECT_EQ(wrapped->object().GetComponent<RectTransform>()->Size().x, 400);
  EXPECT_GT(wrapped->object().GetComponent<RectTransform>()->Size().y, 2 * oneHigh * 0.9f);

  // A chip: as wide as its word plus padding, within its limits, refitted on SetText.
  Object* chip = Panel(w, s.canvas, "Chip", Place::Flow({220, 120}));
  Text* word = Label(w, chip, "Text", "", style.OneLine(), Place::Fill());
  auto* fit = chip->AddComponent<FitToText>();
  fit->label = Handle<Text>(word);
  // The chip itself is resized; the label fills it and so follows its width.
  fit->target = Handle<RectTransform>(chip->GetComponent<RectTransform>());
  fit->width = true;
  fit->padding = 80;
  fit->minSize = 180;
  fit->maxSize = 460;
  // Measured anew on each call, straight after SetText, with no frame or layout pass between.
  auto width = [&] { return chip->GetComponent<RectTransform>()->Size().x; };
  fit->SetText("a");
  // One letter plus the padding of 80 is less than minSize, so the lower limit decides.
  EXPECT_EQ(width(), 180);
  fit->SetText("school");
  float school = width();
  EXPECT_GT(school, 180);
  EXPECT_EQ(word->text, "school");
  fit->SetText("schoolschool");
  // The padding is counted once, so the gain comes from the six added letters alone.
  EXPECT_GT(width(), school + 100);
  fit->SetText(std::string(40, 'w'));
  // Forty wide letters go past maxSize, so the width stops at the upper limit.
  EXPECT_EQ(width(), 460);
}

TEST(Layout, TheEmptyListHintShowsWhileNoEntryIsLeft) {
  Screen s;
  World& w = s.w.world();
  Object* list = Column(w, s.canvas, "List", Place::Fill());
  Object* hint = Panel(w, s.canvas, "Hint", Place::Fill());
  // The control sits on the canvas, outside both objects it is given, so hiding the hint does not
  // switch off the control.
  auto* control = s.canvas->AddComponent<EmptyListHint>();
  control->list = list->handle();
  control->hint = hint->handle();

  control->Refresh();
  EXPECT_TRUE(hint->activeSelf());
  Object* entry = Panel(w, list, "Entry", Place::Flow({100, 100}));
  // An inactive child is no entry: the last check expects the hint although this one is still in
  // the list.
  Panel(w, list, "Template", Place::Flow({100, 100}))->SetActive(false);
  control->Refresh();
  EXPECT_FALSE(hint->activeSelf());
  w.Destroy(entry);  // still there until the frame ends, but already leaving
  control->Refresh();
  EXPECT_TRUE(hint->activeSelf());
}

}  // namespace
}  // namespace plumora
