/*
 * Compares frames painted only where something changed with the same frames painted whole. The
 * parameterized test lets the renderer hold a frame, applies one change from a table, captures the
 * partial result, then turns keeping off and captures again; the two pictures must match byte for
 * byte. It runs each change both for a kept window and for a kept picture. Further tests cover a
 * still window, a new frame size and the platform option that selects the mode.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>

#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/platform/UiBuilders.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace plumora {
namespace {

using namespace testkit;
using Kept = GlRenderer::KeptFrame;

// A 270 x 480 window: a camera with a red square and a blue one, then the
// interface over the lower half: a panel with rounded corners, a bar inside a
// mask, a label, a button and a hidden dialog. Each change is painted as only
// what changed, and the window must look exactly as when painted whole.
class PartialPaint : public OffscreenTest {
 public:
  void SetUp() override {
    Open(270, 480);
    AddCamera(world_.world(), 240)->backgroundColor = Color::FromBytes(30, 30, 60);
    red = AddSprite(world_.world(), "Red", MakeSprite(Solid(40, 40, 255, 0, 0)), {-60, 150, 0});
    AddSprite(world_.world(), "Blue", MakeSprite(Solid(20, 20, 0, 0, 255)), {60, 180, 0});
    Object* canvas = MakeCanvas(world_.world());
    Object* panel = UiObject(world_.world(), canvas, "Panel", {0.5f, 0.3f}, {900, 900});
    Fill(panel, Color::FromBytes(250, 240, 245), 60);
    Object* track = UiObject(world_.world(), panel, "Track", {0.5f, 0.7f}, {700, 60});
    Fill(track, Color::FromBytes(200, 200, 200), 30);
    track->AddComponent<RectMask>();
    bar = UiObject(world_.world(), track, "Bar", {0, 0.5f}, {100, 60}, {50, 0});
    Fill(bar, Color::FromBytes(240, 100, 160), 30);
    Object* labelBox = UiObject(world_.world(), panel, "LabelBox", {0.5f, 0.5f}, {800, 120});
    label = Label(world_.world(), labelBox, "Download 1/12 5%", 48, Color::FromBytes(60, 30, 60));
    button = MakeButton(world_.world(), panel, "Go", "Go", {0.5f, 0.2f}, {400, 140}, {}, Color::FromBytes(230, 90, 150))
                 ->object()
                 .GetComponent<RectTransform>();
    dialog = UiObject(world_.world(), canvas, "Dialog", {0.5f, 0.5f}, {600, 400});
    // The alpha of 230 lets the panel beneath show through, so painting the dialog's area also
    // needs what lies under it.
    Fill(dialog, Color::FromBytes(255, 255, 255, 230), 40);
    Label(world_.world(), dialog, "Try again?", 56, Color::FromBytes(0, 0, 0));
    // Starts hidden so that opening it can be one of the changes.
    dialog->SetActive(false);
  }
  GlRenderer& Renderer() { return *platform_->renderer(); }

  // These members are public because the functions in the change table are not part of the class
  // and reach the scene through them.
  SpriteRenderer* red = nullptr;
  Object* bar = nullptr;
  Text* label = nullptr;
  RectTransform* button = nullptr;
  Object* dialog = nullptr;
};

// One row of the change table. The function takes the fixture as an argument because the table
// exists before any fixture does. A false `small` only drops the area check; the pictures are
// compared either way.
struct Change {
  const char* what;
  void (*apply)(PartialPaint&);
  bool small;  // paints well under half the window
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The button's move of 90 canvas units is 22.5 pixels in this quarter-size
// window, so its edges land at different fractions of a pixel than before.
const Change kChanges[] = {
    {"TheBarGrows", [](PartialPaint& t) { t.bar->GetComponent<RectTransform>()->sizeDelta = {420, 60}; }, true},
    {"TheLabelsTextChanges", [](PartialPaint& t) { t.label->text = "Download 7/12 58%"; }, true},
    {"TheLabelsColourChanges", [](PartialPaint& t) { t.label->color = Color::FromBytes(200, 0, 0); }, true},
    {"TheButtonMoves", [](PartialPaint& t) { t.button->object().localPosition.y += 90; }, true},
    {"TheButtonGoes", [](PartialPaint& t) { t.button->object().SetActive(false); }, true},
    {"TheDialogOpens", [](PartialPaint& t) { t.dialog->SetActive(true); }, false},
    {"ASpriteMoves", [](PartialPaint& t) { t.red->object().localPosition.x += 40; }, true},
    {"ASpriteTakesAnotherPicture", [](PartialPaint& t) { t.red->sprite = MakeSprite(Solid(40, 40, 0, 255, 0)); }, true},
    {"NothingChanges", [](PartialPaint&) {}, true},
};

class PartialPaintOf : public PartialPaint, public ::testing::WithParamInterface<std::tuple<Kept, int>> {};

// The partial capture has to come first: once keeping is turned off, the next capture paints the
// whole frame and serves as the reference for the same scene state.
TEST_P(PartialPaintOf, OnlyItsPartIsPaintedAndTheWindowLooksAsWhenPaintedWhole) {
  const auto [kept, index] = GetParam();
  const Change& c = kChanges[index];
  Renderer().SetKeptFrame(kept);
  Capture();
  Capture();  // a kept picture now holds the frame
  c.apply(*this);
  Image partial = Capture();
  // Copied before the next capture, which replaces the renderer's figures for the last frame.
  const PixelBox painted = Renderer().lastFrame().painted;
  // The window has 270 x 480 = 129600 pixels, so a small change must paint fewer than 64800.
  if (c.small) EXPECT_LT(painted.Area() * 2, 270 * 480) << "painted " << painted.Area() << " pixels";
  Renderer().SetKeptFrame(Kept::None);
  Image whole = Capture();
  ASSERT_EQ(partial.pixels.size(), whole.pixels.size());
  int differing = 0;
  // Counts bytes rather than stopping at the first mismatch, so a failure shows how far the
  // pictures differ.
  for (std::size_t i = 0; i < whole.pixels.size(); ++i) differing += partial.pixels[i] != whole.pixels[i];
  EXPECT_EQ(differing, 0) << "bytes that differ from the frame painted whole";
}

// Two kept modes times nine changes give 18 tests. The range follows the table's size, so a new
// row is picked up without an edit here.
INSTANTIATE_TEST_SUITE_P(
    Changes, PartialPaintOf,
    ::testing::Combine(::testing::Values(Kept::Window, Kept::Picture),
                       ::testing::Range(0, static_cast<int>(std::size(kChanges)))),
    [](const ::testing::TestParamInfo<std::tuple<Kept, int>>& info) {
      // The first row, for example, becomes "TheBarGrowsIntoTheWindow" and
      // "TheBarGrowsIntoAKeptPicture".
      return std::string(kChanges[std::get<1>(info.param)].what) +
             (std::get<0>(info.param) == Kept::Window ? "IntoTheWindow" : "IntoAKeptPicture");
    });

TEST_F(PartialPaint, AStillWindowPaintsNothingAndAResizedOnePaintsWhole) {
  Renderer().SetKeptFrame(Kept::Window);
  Capture();
  EXPECT_EQ(Renderer().lastFrame().painted, (PixelBox{0, 0, 270, 480})) << "the first frame";
  Capture();
  EXPECT_TRUE(Renderer().lastFrame().painted.Empty()) << "the same frame again";
  Image shot = Capture();
  // The camera's background has a blue value of 60. Reading it after a frame that painted nothing
  // shows that the old pixels were kept.
  EXPECT_EQ(shot.At(135, 20)[2], 60) << "what was painted before is still there";
  // Draws at a size other than the kept frame's, so none of the old frame can be reused and the
  // painted box must cover all 200 x 300 pixels.
  Renderer().DrawFrame(world_.world(), 200, 300);
  EXPECT_EQ(Renderer().lastFrame().painted, (PixelBox{0, 0, 200, 300})) << "another size";
}

// SDL's offscreen windows keep their pixels between presents (EGL pbuffers), so
// changes go straight into them; the option turns partial painting off.
TEST(PaintChangesOnly, AnOffscreenWindowIsPaintedIntoDirectlyUnlessTurnedOff) {
  HoldOffscreenVideo();
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    PlatformOptions o;
    o.width = 64;
    o.height = 64;
    o.vsync = false;
    o.paintChangesOnly = on;
    Platform platform(o);
    // The skip returns from the whole test, so if the first pass finds no context the second is
    // not tried.
    if (!platform.Open()) GTEST_SKIP() << "no offscreen OpenGL ES 2 context here: " << platform.error();
    EXPECT_EQ(platform.renderer()->keptFrame(), on ? Kept::Window : Kept::None);
  }
}

}  // namespace
}  // namespace plumora
