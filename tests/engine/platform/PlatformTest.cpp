/*
 * Drives a real offscreen window through SDL's event queue and checks what reaches the interface,
 * the input state and the game's components. The tests push mouse, finger, window and quit events,
 * then step the world so that the platform handles them. Results are read from click counts,
 * button states, input axes and captured pixels. Positions are mostly given in canvas units, with
 * y upwards, and are turned into window pixels, with y downwards, before they are pushed.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/ui/Input.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/platform/UiBuilders.h"
#include "tests/engine/render/OffscreenFixture.h"
#include "tests/engine/render/DriverLeaks.h"

namespace plumora {
namespace {

using namespace testkit;

// 540 x 960 window: half the canvas, so canvas (x, y) is screen (x / 2, (1920 - y) / 2).
Vec2 ToScreen(Vec2 canvas) { return {canvas.x / 2, (1920 - canvas.y) / 2}; }

class WindowTest : public OffscreenTest {
 protected:
  void SetUp() override {
    // Input is read through static functions, so its state would otherwise carry over from the
    // test before.
    Input::Reset();
    Open(540, 960);
  }
  // Only queues the event; a later step handles it. Fractions of a pixel are cut off: canvas (540,
  // 585) maps to (270, 667.5) and is sent as (270, 667).
  void PushMouse(Uint32 type, Vec2 screen) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = platform_->windowId();
      e.motion.x = static_cast<int>(screen.x);
      e.motion.y = static_cast<int>(screen.y);
    } else {
      e.button.windowID = platform_->windowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(screen.x);
      e.button.y = static_cast<int>(screen.y);
    }
    // In a helper this assertion returns only from the helper; the calling test carries on, marked
    // as failed.
    ASSERT_GE(SDL_PushEvent(&e), 0) << SDL_GetError();
  }
  // Press and release go into separate steps, so the button is seen held for a frame before it is
  // let go.
  void Click(Vec2 canvas) {
    PushMouse(SDL_MOUSEMOTION, ToScreen(canvas));
    PushMouse(SDL_MOUSEBUTTONDOWN, ToScreen(canvas));
    world_.Step();
    PushMouse(SDL_MOUSEBUTTONUP, ToScreen(canvas));
    world_.Step();
  }
};

// Counts clicks by object name. The listeners keep a pointer to the counter, so it must stay in
// place for as long as a bound button can be clicked. Reading a name that was never clicked adds
// it with a count of zero.
struct ClickCounter {
  std::map<std::string, int> counts;
  void Bind(Button* b) {
    std::string name = b->object().name();
    b->onClick.AddListener([this, name] { ++counts[name]; });
  }
};

// Follows one list through hit testing, tinting, clipping and dragging. The full-size button
// behind it catches presses that the mask keeps from the rows.
TEST_F(WindowTest, PressInClippedScrollViewHitsOnlyWhatIsVisible) {
  ClickCounter clicks;
  World& w = world_.world();
  Object* canvas = MakeCanvas(w);
  Object* behind = Stretched(w, canvas, "Behind");
  Fill(behind, Color::FromBytes(240, 240, 240));
  clicks.Bind(behind->AddComponent<Button>());
  // A 600 x 600 view at the centre: canvas x 240..840, y 660..1260.
  Object* view = UiObject(w, canvas, "Scroll", {0.5f, 0.5f}, {600, 600});
  auto* scroll = view->AddComponent<ScrollRect>();
  Object* viewport = Stretched(w, view, "Viewport");
  Fill(viewport, Color::FromBytes(255, 255, 255));
  viewport->AddComponent<RectMask>();
  Object* content = w.CreateObject("Content", viewport);
  content->AddComponent<RectTransform>()->AlongTop(0);
  auto* layout = content->AddComponent<LayoutGroup>(LayoutKind::Vertical);
  layout->fitHeight = true;
  layout->controlChildCross = true;
  // Ten rows of 150 units make the content 1500 high in a view of 600. Before scrolling, row i
  // runs from 1260 - 150 * i down to 1110 - 150 * i, so row 1 covers y 960..1110.
  for (int i = 0; i < 10; ++i) {
    Object* row = UiObject(w, content, "Row" + std::to_string(i), {0, 1}, {600, 150});
    Fill(row, Color::FromBytes(200, 220, 255));
    clicks.Bind(row->AddComponent<Button>());
  }
  scroll->content = Handle<Object>(content);
  scroll->viewport = Handle<Object>(viewport);
  world_.Step(2);
  ASSERT_EQ(RectOf(*content).height, 1500);

  // Row 4 lies at y 510..660, just below the view: masked there.
  const Vec2 row4Hidden{540, 585};
  UiInput* ui = platform_->uiInput();
  ASSERT_NE(ui, nullptr);
  // The row's rectangle does contain this point, but the mask limits hits as well as drawing, so
  // the ray goes on to the backdrop.
  EXPECT_EQ(ui->Raycast(row4Hidden), behind);
  EXPECT_EQ(ui->Raycast({540, 1035})->name(), "Row1");

  // Pressed look: the row darkens on screen while the button is held.
  Image before = Capture();
  PushMouse(SDL_MOUSEMOTION, ToScreen({540, 1035}));
  PushMouse(SDL_MOUSEBUTTONDOWN, ToScreen({540, 1035}));
  world_.Step();
  Image held = Capture();
  Vec2 px = ToScreen({540, 1035});
  int x = static_cast<int>(px.x), y = static_cast<int>(px.y);
  EXPECT_EQ(before.At(x, y)[0], 200);
  // The pressed tint scales the row's red value of 200 by 0.82, which gives 164.
  EXPECT_NEAR(held.At(x, y)[0], 200 * 0.82, 2);
  PushMouse(SDL_MOUSEBUTTONUP, ToScreen({540, 1035}));
  world_.Step();
  EXPECT_EQ(clicks.counts["Row1"], 1);

  // The pointer is over the hidden part of the list, so the click has to count for the backdrop
  // and not for row 4.
  Click(row4Hidden);
  EXPECT_EQ(clicks.counts["Row4"], 0);
  EXPECT_EQ(clicks.counts["Behind"], 1);
  // Clipped rows are not drawn either: the backdrop shows where row 4 would be, in its
  // hovered look since the pointer rests on it.
  Vec2 hp = ToScreen(row4Hidden);
  EXPECT_NEAR(Capture().At(static_cast<int>(hp.x), static_cast<int>(hp.y))[0], 240 * 0.96, 1);

  // Drag the list up by 300 units over several frames; row 4 comes into view at y 810..960.
  PushMouse(SDL_MOUSEMOTION, ToScreen({540, 800}));
  PushMouse(SDL_MOUSEBUTTONDOWN, ToScreen({540, 800}));
  world_.Step();
  for (int i = 1; i <= 6; ++i) {
    // Each step moves the pointer 50 canvas units, or 25 pixels, up the screen; six steps add up
    // to the 300 units checked below.
    PushMouse(SDL_MOUSEMOTION, ToScreen({540, 800.f + 50 * i}));
    world_.Step();
  }
  PushMouse(SDL_MOUSEBUTTONUP, ToScreen({540, 1100}));
  world_.Step();
  EXPECT_NEAR(content->localPosition.y, 300, 2);
  EXPECT_EQ(clicks.counts["Row2"], 0) << "a drag is not a click";
  // Row 4's middle was at y 585 and has moved up by 300, so 885 now hits it.
  Click({540, 885});
  EXPECT_EQ(clicks.counts["Row4"], 1);
  EXPECT_EQ(clicks.counts["Behind"], 1);
}

// The first motion only sets a starting point; the axes are checked for the move from there.
TEST_F(WindowTest, PointerAxesFollowMotionAndButtonState) {
  world_->CreateObject("Nothing");
  PushMouse(SDL_MOUSEMOTION, {100, 100});
  world_.Step();
  PushMouse(SDL_MOUSEMOTION, {150, 80});
  PushMouse(SDL_MOUSEBUTTONDOWN, {150, 80});
  world_.Step();
  // The move is 50 pixels to the right and 20 up, and the axes report a tenth of that. The
  // vertical axis is positive upwards although window y fell from 100 to 80.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 5);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 2);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{150, 80}));
  // A step without new events clears the motion and the just-pressed flag, while the button still
  // counts as held.
  world_.Step();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

struct AppEvents : Component {
  // Belongs to the caller. It must be set before the first callback, since they write through it
  // without a check.
  std::vector<std::string>* seen = nullptr;
  void OnApplicationFocus(bool f) override { seen->push_back(f ? "focus" : "blur"); }
  void OnApplicationQuit() override { seen->push_back("quit"); }
};

TEST_F(WindowTest, FocusAndWindowCloseReachTheGame) {
  std::vector<std::string> seen;
  world_->CreateObject("App")->AddComponent<AppEvents>()->seen = &seen;
  for (Uint8 ev : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = platform_->windowId();
    e.window.event = ev;
    SDL_PushEvent(&e);
  }
  // Delivers the focus events in a step of their own, before the quit is queued.
  world_.Step();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // A second quit event in the same step must not call the handler twice; the count below expects
  // one.
  SDL_PushEvent(&quit);
  world_.Step();
  // The offscreen driver may report its own focus change when the window opens; ours come in order.
  auto it = std::find(seen.begin(), seen.end(), "blur");
  ASSERT_NE(it, seen.end());
  // From the first "blur" on there must be at least three entries: the blur, the focus and the
  // quit.
  ASSERT_GE(seen.end() - it, 3);
  EXPECT_EQ(*(it + 1), "focus");
  EXPECT_EQ(seen.back(), "quit");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "quit"), 1);
  EXPECT_TRUE(world_->quitRequested());
}

// A finger does not hover: after a tap the button looks as before it, while
// a mouse resting on it keeps its hover look.
TEST_F(WindowTest, ATouchLeavesNoHoverLookAndTheMouseDoes) {
  ClickCounter clicks;
  Object* canvas = MakeCanvas(world_.world());
  Button* button = MakeButton(world_.world(), canvas, "Pad", "", {0.5f, 0.5f}, {400, 400}, {}, {0.8f, 0.8f, 0.8f, 1});
  clicks.Bind(button);
  world_.Step();
  Vec2 centre = ToScreen({540, 960});
  // SDL gives finger positions as fractions of the window, so the centre (270, 480) is sent as
  // (0.5, 0.5). Down and up use the same finger id, which makes them one touch.
  auto finger = [&](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 7;
    e.tfinger.x = centre.x / 540;
    e.tfinger.y = centre.y / 960;
    SDL_PushEvent(&e);
  };
  finger(SDL_FINGERDOWN);
  world_.Step();
  EXPECT_EQ(button->state(), Selectable::State::Pressed);
  finger(SDL_FINGERUP);
  world_.Step();
  EXPECT_EQ(clicks.counts["Pad"], 1);
  EXPECT_EQ(button->state(), Selectable::State::Normal);
  int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
  // The button's grey of 0.8 is 204 out of 255; a leftover hover tint of 0.96 would show as about
  // 196.
  EXPECT_EQ(Capture().At(x, y)[0], 204) << "untinted";

  PushMouse(SDL_MOUSEMOTION, centre);
  world_.Step();
  EXPECT_EQ(button->state(), Selectable::State::Hovered);
  EXPECT_NEAR(Capture().At(x, y)[0], 204 * 0.96, 1);
}

TEST_F(WindowTest, AWideWindowIsFilledByTheCanvasAndMapsThePointerThroughIt) {
  ClickCounter clicks;
  // 800 x 960: the canvas keeps its height of 1920 and grows to 1600 wide (half a pixel per unit).
  platform_.reset();
  PlatformOptions o;
  o.width = 800;
  o.height = 960;
  o.vsync = false;
  platform_ = std::make_unique<Platform>(o);
  ASSERT_TRUE(platform_->Open()) << platform_->error();
  // The fixture's first platform was destroyed above, so the world has to be given the new one
  // before it is stepped.
  world_->SetPlatform(platform_.get());
  Object* canvas = MakeCanvas(world_.world());
  clicks.Bind(MakeButton(world_.world(), canvas, "Left", "", {0, 0}, {200, 200}, {}, {1, 0, 0, 1}, {1, 1, 1, 1}, 0));
  clicks.Bind(MakeButton(world_.world(), canvas, "Right", "", {1, 0}, {200, 200}, {}, {0, 0, 1, 1}, {1, 1, 1, 1}, 0));
  world_.Step();
  // Takes window pixels directly, unlike the fixture's Click, which takes canvas units.
  auto click = [&](Vec2 at) {
    PushMouse(SDL_MOUSEMOTION, at);
    PushMouse(SDL_MOUSEBUTTONDOWN, at);
    world_.Step();
    PushMouse(SDL_MOUSEBUTTONUP, at);
    world_.Step();
  };
  // Canvas (100, 100) is screen (50, 960 - 50); the right edge's button ends at the window's.
  click({50, 910});
  // Pixel 790 is canvas x 1580, inside the right button's 1400..1600. That range exists only
  // because the canvas has grown wider.
  click({790, 910});
  EXPECT_EQ(clicks.counts["Left"], 1);
  EXPECT_EQ(clicks.counts["Right"], 1);
  Image shot = Capture();
  EXPECT_GT(shot.At(5, 955)[0], 200) << "the left button reaches the window's corner";
  EXPECT_GT(shot.At(795, 955)[2], 200) << "the right button reaches the window's corner";
  // Pixel 150 is canvas x 300, past the left button's width of 200.
  click({150, 910});
  EXPECT_EQ(clicks.counts["Left"], 1) << "beside the button nothing is hit";
}

}  // namespace
}  // namespace plumora
