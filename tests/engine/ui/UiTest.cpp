/*
 * UI trees are built in code, driven with simulated pointer input or time steps, and checked
 * through the rectangles, values and callback logs that result. Most tests with a canvas start
 * from the Ui fixture, whose boxes and buttons are placed by anchor, size and offset and are then
 * tapped or dragged in canvas units with y pointing up. Canvas size and Input are static state
 * shared between tests, so a test that changes them has to put them back. Layout results are read
 * only after an explicit rebuild, while the animator tests advance the world in fixed steps.
 */
#include <gtest/gtest.h>

#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiInput.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

// Member order matters: input is initialised from w.world(), so w has to be declared first, and on
// destruction input goes before the world it was given.
struct Ui {
  testkit::HeadlessWorld w;
  UiInput input{w.world()};
  Object* canvas;
  Ui() {
    canvas = w->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  Object* Box(const std::string& name, Object* parent, Vec2 anchor, Vec2 size, Vec2 pos = {0, 0}) {
    Object* o = w->CreateObject(name, parent);
    o->AddComponent<RectTransform>()->Place(anchor, size, pos);
    o->AddComponent<UiImage>();
    return o;
  }
  Button* ButtonAt(const std::string& name, Object* parent, Vec2 anchor, Vec2 size, Vec2 pos, std::vector<std::string>* out) {
    Object* o = Box(name, parent, anchor, size, pos);
    auto* b = o->AddComponent<Button>();
    // The name is copied into the callback, but out is kept as a bare pointer, so the vector has
    // to outlive the last tap that can reach this button.
    b->onClick.AddSceneBinding([out, name] { out->push_back(name); });
    return b;
  }
};

TEST(RectTransform, AnchorsPivotAndStretch) {
  Ui ui;
  Object* panel = ui.Box("panel", ui.canvas, {0.5f, 0.5f}, {800, 600}, {0, 100});
  // On the 1080x1920 canvas the centre is (540, 960). The offset lifts it to (540, 1060), and
  // taking off half the size gives the lower-left corner (140, 760).
  EXPECT_EQ(RectOf(*panel), (Rect{140, 760, 800, 600}));
  struct Case {
    Vec2 anchorMin, anchorMax, pivot, size, pos;
    Rect expected;
  };
  // Size is added to the span between the anchors. With both anchors on one point it is the plain
  // size; in the third case the span is 800x600, so -40 and -20 leave 760x580 centred in the
  // panel. In the second case the pivot sits on the panel's corner (940, 1360), so the child
  // starts at (840, 1310).
  Case cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {150, 780, 100, 50}},     // lower-left corner
      {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {0, 0}, {840, 1310, 100, 50}},      // upper-right corner
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0}, {160, 770, 760, 580}},  // stretched with insets
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, 120}, {0, 0}, {140, 1240, 800, 120}},  // a bar along the top
  };
  for (const Case& c : cases) {
    Object* o = ui.w->CreateObject("child", panel);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->sizeDelta = c.size;
    rt->SetAnchoredPosition(c.pos);
    EXPECT_EQ(rt->GetRect(), c.expected);
  }
  Object* filled = ui.w->CreateObject("filled", panel);
  // The insets run left, bottom, right, top: x is 140 + 10, y is 760 + 20, width is 800 - 10 - 30
  // and height is 600 - 20 - 40.
  filled->AddComponent<RectTransform>()->Stretch(10, 20, 30, 40);
  EXPECT_EQ(RectOf(*filled), (Rect{150, 780, 760, 540}));
}

// The canvas fills every screen shape: 1080 wide on tall screens, 1920 high on
// wide ones (or the lower height a landscape scene asks for, on a window
// wider than tall only); pixels and units convert both ways without bars.
TEST(CanvasViewport, TheCanvasGrowsToFillTheScreen) {
  struct Case {
    int width, height;
    float wideHeight;
    Vec2 canvas;
    float scale;
  };
  // The scale is the smaller of width / 1080 and height / the tall side, and the canvas is the
  // screen divided by it. For 1280x720 that is 720 / 1920 = 0.375 and a width of 3413.333. The
  // 720x960 window is taller than wide, so it keeps 1920 even though 1440 is asked for, while
  // 1000x960 uses 1440 and gets 960 / 1440.
  const Case cases[] = {{540, 960, 1920, {1080, 1920}, 0.5f},
                        {540, 1170, 1920, {1080, 2340}, 0.5f},
                        {1280, 720, 1920, {3413.333f, 1920}, 0.375f},
                        {1000, 960, 1920, {2000, 1920}, 0.5f},
                        {540, 960, 1440, {1080, 1920}, 0.5f},
                        {720, 960, 1440, {1440, 1920}, 0.5f},
                        {1280, 720, 1440, {2560, 1440}, 0.5f},
                        {1000, 960, 1440, {1500, 1440}, 0.6666667f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.wideHeight));
    CanvasViewport view{c.width, c.height, c.wideHeight};
    EXPECT_NEAR(view.CanvasSize().x, c.canvas.x, 0.01f);
    EXPECT_NEAR(view.CanvasSize().y, c.canvas.y, 0.01f);
    EXPECT_FLOAT_EQ(view.Scale(), c.scale);
    // The screen's corners are the canvas's corners.
    Vec2 lowerLeft = view.ScreenToCanvas({0, static_cast<float>(c.height)});
    EXPECT_NEAR(lowerLeft.x, 0, 0.01f);
    EXPECT_NEAR(lowerLeft.y, 0, 0.01f);
    // Screen y grows downwards and canvas y upwards, so the canvas's top edge lands on screen y 0.
    Vec2 upperRight = view.CanvasToScreen(view.CanvasSize());
    EXPECT_NEAR(upperRight.x, c.width, 0.01f);
    EXPECT_NEAR(upperRight.y, 0, 0.01f);
    Vec2 back = view.ScreenToCanvas(view.CanvasToScreen({300, 700}));
    EXPECT_NEAR(back.x, 300, 0.01f);
    EXPECT_NEAR(back.y, 700, 0.01f);
  }
}

// Elements anchored to an edge follow that edge when the canvas grows.
TEST(RectTransform, EdgeAnchorsFollowTheGrownCanvas) {
  testkit::HeadlessWorld w;
  Object* top = w->CreateObject("top");
  top->AddComponent<RectTransform>()->Place({0.5f, 1}, {200, 100});
  Object* bottom = w->CreateObject("bottom");
  bottom->AddComponent<RectTransform>()->Place({0.5f, 0}, {200, 100});
  // At scale 0.5 this canvas is 1080x2340, so the top element moves to 2340 - 100 = 2240 while the
  // bottom one stays at 0.
  RectTransform::SetCanvasSize(CanvasViewport{540, 1170}.CanvasSize());
  EXPECT_EQ(RectOf(*top), (Rect{440, 2240, 200, 100}));
  EXPECT_EQ(RectOf(*bottom), (Rect{440, 0, 200, 100}));
  // Restores the shared size, without which later tests would measure against the taller canvas.
  // The rectangle read next follows at once, with no world step between.
  RectTransform::SetCanvasSize(RectTransform::kReferenceSize);
  EXPECT_EQ(RectOf(*top), (Rect{440, 1820, 200, 100}));
}

TEST(UiInput, TopmostElementTakesTheClickAndLabelsBubbleUp) {
  Ui ui;
  std::vector<std::string> clicks;
  ui.ButtonAt("under", ui.canvas, {0.5f, 0.5f}, {400, 400}, {0, 0}, &clicks);
  Button* over = ui.ButtonAt("over", ui.canvas, {0.5f, 0.5f}, {200, 200}, {0, 0}, &clicks);
  Object* label = ui.w->CreateObject("label", &over->object());
  label->AddComponent<RectTransform>()->Stretch();
  label->AddComponent<Text>()->raycastTarget = true;  // even a label that takes rays passes the click up

  // The first tap lands on the label, whose click goes to its parent "over". The second, at x 690,
  // is past the right edge of "over" at 640 but still inside "under", which reaches 740.
  ui.input.Tap({540, 960});
  ui.input.Tap({540 + 150, 960});
  ui.input.Tap({10, 10});  // nothing there
  EXPECT_EQ(clicks, (std::vector<std::string>{"over", "under"}));
  // The raycast reports the element actually hit, not the button that would handle the click.
  EXPECT_EQ(ui.input.Raycast({540, 960}), label);

  over->object().SetActive(false);
  ui.input.Tap({540, 960});
  over->object().SetActive(true);
  over->interactable = false;
  ui.input.Tap({540, 960});
  EXPECT_EQ(clicks, (std::vector<std::string>{"over", "under", "under"}))
      << "a hidden button lets the click through; a disabled one swallows it";
}

TEST(UiInput, ReleasingElsewhereOrDraggingIsNoClick) {
  Ui ui;
  std::vector<std::string> clicks;
  ui.ButtonAt("a", ui.canvas, {0.5f, 0.5f}, {200, 200}, {0, 0}, &clicks);
  ui.ButtonAt("b", ui.canvas, {0.5f, 0.5f}, {200, 200}, {300, 0}, &clicks);
  // The press lands on "a", which spans x 440 to 640, and the release on "b", which spans 740 to
  // 940, so neither is clicked.
  ui.input.PointerDown({540, 960});
  ui.input.PointerUp({840, 960});
  ui.input.PointerDown({540, 960});
  ui.input.PointerMove({545, 962});  // a wobble under the threshold is still a tap
  ui.input.PointerUp({545, 962});
  EXPECT_EQ(clicks, (std::vector<std::string>{"a"}));
}

TEST(UiInput, EnterAndExitFollowThePointerThroughTheTree) {
  Ui ui;
  std::vector<std::string> seen;
  auto track = [&](Object* o) {
    auto* t = o->AddComponent<PointerTrigger>();
    std::string n = o->name();
    // The name is captured by value because n is gone once track returns, whereas seen outlives
    // the pointer moves.
    t->onEnter.AddListener([&seen, n] { seen.push_back("enter " + n); });
    t->onExit.AddListener([&seen, n] { seen.push_back("exit " + n); });
  };
  Object* panel = ui.Box("panel", ui.canvas, {0.5f, 0.5f}, {600, 600});
  Object* a = ui.Box("a", panel, {0.5f, 0.5f}, {100, 100}, {-200, 0});
  Object* b = ui.Box("b", panel, {0.5f, 0.5f}, {100, 100}, {200, 0});
  track(panel);
  track(a);
  track(b);
  ui.input.PointerMove({340, 960});
  // The pointer goes from "a" straight to "b" inside the panel. Their common ancestor stays
  // entered, so the panel gets no event here. Entering runs from the outside in, and leaving from
  // the inside out.
  ui.input.PointerMove({740, 960});
  ui.input.PointerMove({10, 10});
  EXPECT_EQ(seen, (std::vector<std::string>{"enter panel", "enter a", "exit a", "enter b", "exit b", "exit panel"}));
}

TEST(UiInput, ScrollViewClipsHitsAndDragsItsContent) {
  Ui ui;
  std::vector<std::string> clicks;
  Object* view = ui.Box("view", ui.canvas, {0.5f, 0.5f}, {600, 400});
  view->AddComponent<RectMask>();
  auto* scroll = view->AddComponent<ScrollRect>();
  Object* content = ui.w->CreateObject("content", view);
  content->AddComponent<RectTransform>()->AlongTop(0);
  auto* layout = content->AddComponent<LayoutGroup>(LayoutKind::Vertical);
  layout->fitHeight = true;
  layout->controlChildCross = true;
  // The items are created with no width; controlChildCross has the column set it, otherwise a tap
  // at x 540 would have nothing to land on.
  for (int i = 0; i < 6; ++i) ui.ButtonAt("item" + std::to_string(i), content, {0.5f, 0.5f}, {0, 200}, {0, 0}, &clicks);
  scroll->content = content;
  Object* barObj = ui.Box("bar", ui.canvas, {0.5f, 0.5f}, {20, 400}, {320, 0});
  auto* bar = barObj->AddComponent<Scrollbar>();
  scroll->verticalScrollbar = bar;
  // The order counts: the layout has to give the content its height of 6 * 200 before Refresh can
  // work out the scroll range and the bar's size from it.
  ui.w.Step();
  RebuildLayouts(ui.w.world());
  scroll->Refresh();

  EXPECT_FLOAT_EQ(RectOf(*content).height, 1200);
  EXPECT_FLOAT_EQ(bar->value(), 1) << "the list starts at its top";
  EXPECT_NEAR(bar->size, 400.f / 1200.f, 1e-4);
  // The view shows items 0 and 1; item 2 lies below the viewport and is clipped.
  ui.input.Tap({540, 960 + 100});
  // y 710 is below the view's lower edge at 760. Item 2 lies there, from 560 to 760, but the mask
  // keeps it from being hit.
  ui.input.Tap({540, 960 - 250});
  EXPECT_EQ(clicks, (std::vector<std::string>{"item0"}));

  ui.input.Drag({540, 960 - 150}, {540, 960 + 250});  // drag up by 400: items 2 and 3 show
  EXPECT_TRUE(clicks.size() == 1) << "a drag is not a click";
  ui.input.Tap({540, 960 + 100});
  EXPECT_EQ(clicks.back(), "item2");
  // The content can travel 1200 - 400 = 800 units, so a drag of 400 leaves the bar at 1 - 400 /
  // 800.
  EXPECT_NEAR(bar->value(), 0.5f, 1e-4);

  ui.input.Drag({540, 960 - 150}, {540, 960 + 1500});  // far past the end: clamped at the bottom
  EXPECT_FLOAT_EQ(bar->value(), 0);
  EXPECT_FLOAT_EQ(RectOf(*content).y, RectOf(*view).y);

  bar->SetValue(1);  // the bar drives the content back to the top
  EXPECT_FLOAT_EQ(RectOf(*content).y + 1200, RectOf(*view).y + 400);
}

TEST(LayoutGroup, RowsColumnsAndGrids) {
  Ui ui;
  Object* row = ui.Box("row", ui.canvas, {0, 1}, {1000, 200});
  auto* h = row->AddComponent<LayoutGroup>(LayoutKind::Horizontal);
  // The first value is the left inset and the third the top one, as the expected rectangles below
  // show.
  h->padding = {10, 0, 20, 0};
  h->spacing = {5, 0};
  h->fitWidth = true;
  Object* a = ui.Box("a", row, {0.5f, 0.5f}, {100, 50});
  Object* hidden = ui.Box("hidden", row, {0.5f, 0.5f}, {100, 50});
  hidden->SetActive(false);
  Object* b = ui.Box("b", row, {0.5f, 0.5f}, {60, 80});
  h->Rebuild();
  // Read after the rebuild, since fitWidth shrinks the row from 1000 to 175. The inactive child
  // takes neither width nor spacing, so "b" starts at 10 + 100 + 5 = 115.
  Rect rr = RectOf(*row);
  EXPECT_EQ(RectOf(*a), (Rect{rr.x + 10, rr.y + rr.height - 20 - 50, 100, 50}));
  EXPECT_EQ(RectOf(*b), (Rect{rr.x + 115, rr.y + rr.height - 20 - 80, 60, 80}));
  EXPECT_FLOAT_EQ(rr.width, 10 + 100 + 5 + 60);

  Object* grid = ui.Box("grid", ui.canvas, {0.5f, 0.5f}, {330, 100});
  auto* g = grid->AddComponent<LayoutGroup>(LayoutKind::Grid);
  g->cellSize = {100, 100};
  g->spacing = {10, 10};
  g->fitHeight = true;
  std::vector<Object*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(ui.Box("c", grid, {0.5f, 0.5f}, {1, 1}));
  g->Rebuild();
  Rect gr = RectOf(*grid);
  EXPECT_FLOAT_EQ(gr.height, 3 * 100 + 2 * 10) << "three columns fit, so seven cells take three rows";
  // Cell 4 is the second cell of the second row: one cell and one gap give x 110, and its lower
  // edge is 100 + 10 + 100 below the grid's top. Its own 1x1 size is replaced by cellSize.
  EXPECT_EQ(RectOf(*cells[4]), (Rect{gr.x + 110, gr.y + gr.height - 210, 100, 100}));
}

TEST(Slider, ValueRangeEventsAndPointer) {
  Ui ui;
  Object* o = ui.Box("zoom", ui.canvas, {0.5f, 0.5f}, {40, 400});
  auto* s = o->AddComponent<Slider>();
  s->direction = SliderDirection::BottomToTop;
  s->minValue = 2;
  s->maxValue = 10;
  s->SetValueWithoutNotify(2);
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  s->SetValue(4);
  s->SetValue(4);   // unchanged: no event
  s->SetValue(99);  // clamped
  // Halfway along a range from 2 to 10 is 2 + 0.5 * 8 = 6, the last value expected below.
  ui.input.Tap({540, 960});  // the middle of the track
  EXPECT_EQ(seen, (std::vector<float>{4, 10, 6}));
  s->wholeNumbers = true;
  s->SetValue(6.6f);
  EXPECT_FLOAT_EQ(s->value(), 7);
}

// A handle inside an inset stretch: presses map onto that stretch, so the
// knob sits under the finger (and its ends are reached at the stretch's ends).
TEST(Slider, PressesMapOntoTheStretchTheHandleTravels) {
  Ui ui;
  Object* o = ui.Box("zoom", ui.canvas, {0.5f, 0.5f}, {40, 400});  // y 760..1160
  auto* s = o->AddComponent<Slider>();
  s->direction = SliderDirection::BottomToTop;
  Object* area = ui.w->CreateObject("area", o);
  area->AddComponent<RectTransform>()->Stretch(0, 50, 0, 50);  // y 810..1110
  Object* handle = ui.w->CreateObject("handle", area);
  handle->AddComponent<RectTransform>();
  s->handleRect = handle->handle();
  struct Case {
    float y, value;
  };
  // The stretch is 300 units long, so y 885 gives (885 - 810) / 300 = 0.25. The presses at 1140
  // and 780 fall on the slider but outside the stretch and are clamped to its ends.
  for (const Case& c : {Case{1110, 1}, Case{1140, 1}, Case{960, 0.5f}, Case{885, 0.25f}, Case{780, 0}}) {
    ui.input.Tap({540, c.y});
    EXPECT_NEAR(s->value(), c.value, 1e-4f) << "a press at y " << c.y;
  }
}

TEST(Animator, TriggersBoolsAndClips) {
  testkit::HeadlessWorld w(0.1f);
  Object* panel = w->CreateObject("panel");
  auto* anim = panel->AddComponent<Animator>();
  std::vector<float> progress;
  anim->AddTriggerClip("Show", {0.3f, [&](Object&, float t) { progress.push_back(t); }});
  anim->AddBoolClip("Open", true, {5.0f, [](Object& o, float t) { o.localPosition.y = t; }});
  anim->SetTrigger("Show");
  anim->SetTrigger("Hover");  // no clip: stays set
  EXPECT_TRUE(anim->IsTriggerSet("Show"));
  // Four steps of 0.1 s run past the end of the 0.3 s clip, so the progress it receives covers 0
  // to 1.
  w.Step(4);
  EXPECT_FALSE(anim->IsTriggerSet("Show")) << "consumed by its clip";
  EXPECT_TRUE(anim->IsTriggerSet("Hover"));
  // This is an ASSERT because front() and back() below need a non-empty vector.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_FLOAT_EQ(progress.front(), 0);
  EXPECT_FLOAT_EQ(progress.back(), 1);
  anim->ResetTrigger("Hover");
  EXPECT_FALSE(anim->IsTriggerSet("Hover"));

  anim->SetBool("Open", true);
  // Six steps make 0.6 s, enough for the capped clip but far short of the 5 s it asks for.
  w.Step(6);
  EXPECT_FLOAT_EQ(panel->localPosition.y, 1) << "clips are capped at half a second";
  EXPECT_TRUE(anim->GetBool("Open"));
  // Only calls made from outside are recorded: "Show" being consumed by its clip leaves no entry.
  EXPECT_EQ(anim->history(), (std::vector<std::string>{"set Show", "set Hover", "reset Hover", "bool Open true"}));
}

// A button's animator is driven on every tap for as long as its screen
// lives: what it remembers for tests stays bounded, the latest calls kept.
TEST(Animator, TheHistoryKeepsOnlyTheLatestCalls) {
  testkit::HeadlessWorld w(0.1f);
  auto* anim = w->CreateObject("button")->AddComponent<Animator>();
  for (int i = 0; i < 10000; ++i) anim->SetTrigger("Tap" + std::to_string(i));
  auto history = anim->history();
  ASSERT_EQ(history.size(), Animator::kHistoryKept);
  // With the latest kHistoryKept calls retained, the oldest one left has the index 10000 -
  // kHistoryKept.
  EXPECT_EQ(history.front(), "set Tap" + std::to_string(10000 - Animator::kHistoryKept));
  EXPECT_EQ(history.back(), "set Tap9999");
}

TEST(Input, MouseAxesAreFrameMovementTimesATenth) {
  Input::Reset();
  Input::BeginFrame();
  Input::SetPointer({100, 100});
  Input::SetButton(true);
  // The new frame takes (100, 100) as the starting point for movement and turns the press into a
  // held button, so GetMouseButtonDown is false below while GetMouseButton is true.
  Input::BeginFrame();
  Input::SetPointer({130, 80});
  // The pointer moved 30 right and 20 up, and pointer y shrinks upwards, so the axes read (130 -
  // 100) / 10 and (100 - 80) / 10.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 2) << "moving up the screen is positive";
  EXPECT_FLOAT_EQ(Input::GetAxis("Other"), 0);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  Input::SetButton(false);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Input::Reset();
}

}  // namespace
}  // namespace plumora
