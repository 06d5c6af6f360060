// What a player presses in the play scene, measured in screen pixels on a
// 9 : 16 phone, a tall phone and a landscape window: nothing a finger aims
// at may be smaller in landscape than on the upright phone, nor smaller than
// a fingertip anywhere, and no two targets may overlap.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiInput.h"
#include "tests/wardrobe/StageWorld.h"

namespace plumora {
namespace {

// A fingertip: the smallest side of anything pressed, in screen pixels.
constexpr float kMinTargetPx = 44;
// The strip along the bottom kept for the banner advertisement (canvas units).
constexpr float kBannerUnits = 150;

struct Target {
  std::string name;
  Rect px;  // on the screen
  Object* object;
};

Rect Clip(Rect a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

bool Overlap(const Rect& a, const Rect& b) {
  Rect c = Clip(a, b);
  return c.width > 0.5f && c.height > 0.5f;
}

bool Within(const Object* o, const Object* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Every button, tab and slider of the play canvas that a tap at its middle
// reaches (what lies under a dialog, a hidden panel or outside a scroll
// view's window is not pressable now), with its rectangle clipped to the
// scroll views it sits in.
std::vector<Target> Pressable(testkit::StageWorld& m) {
  World& world = m.net.world();
  RebuildLayouts(world);
  UiInput input(world);
  const float scale = Screen::canvasViewport().Scale();
  std::vector<Target> out;
  std::vector<Object*> seen;
  Object* canvas = m.Find("PlayCanvas");
  EXPECT_NE(canvas, nullptr);
  if (!canvas) return out;
  auto add = [&](Object& o) {
    if (std::find(seen.begin(), seen.end(), &o) != seen.end()) return;
    seen.push_back(&o);
    Rect r = RectOf(o);
    for (Object* up = o.parent(); up; up = up->parent())
      if (up->GetComponent<RectMask>()) r = Clip(r, RectOf(*up));
    if (r.width <= 0 || r.height <= 0) return;
    Object* hit = input.Raycast({r.x + r.width / 2, r.y + r.height / 2});
    if (!Within(hit, &o)) return;
    out.push_back({o.name(), {r.x * scale, r.y * scale, r.width * scale, r.height * scale}, &o});
  };
  for (PointerClickHandler* h : canvas->GetComponentsInChildren<PointerClickHandler>())
    if (auto* c = dynamic_cast<Component*>(h)) add(c->object());
  for (Slider* s : canvas->GetComponentsInChildren<Slider>()) add(s->object());
  return out;
}

// The smallest width and height of each target's name.
std::map<std::string, Vec2> Smallest(const std::vector<Target>& targets) {
  std::map<std::string, Vec2> out;
  for (const Target& t : targets) {
    auto [it, fresh] = out.try_emplace(t.name, Vec2{t.px.width, t.px.height});
    if (!fresh) it->second = {std::min(it->second.x, t.px.width), std::min(it->second.y, t.px.height)};
  }
  return out;
}

void ExpectApart(const std::vector<Target>& targets) {
  for (std::size_t i = 0; i < targets.size(); ++i)
    for (std::size_t j = i + 1; j < targets.size(); ++j) {
      const Target &a = targets[i], &b = targets[j];
      if (Within(a.object, b.object) || Within(b.object, a.object)) continue;
      EXPECT_FALSE(Overlap(a.px, b.px)) << a.name << " overlaps " << b.name;
    }
}

// The three screens of the play scene a player meets: dressing, colouring
// and the capture panel.
struct Screens {
  std::map<std::string, std::map<std::string, Vec2>> sizes;  // screen -> name -> smallest size
};

Screens Measure(int width, int height) {
  Screen::Set(width, height);
  Screens out;
  testkit::StageWorld m;
  m.FirstVisit();
  if (::testing::Test::HasFatalFailure()) return out;
  auto take = [&](const std::string& screen) {
    SCOPED_TRACE(screen);
    std::vector<Target> targets = Pressable(m);
    // The screen in pixels, y up like the canvas; the banner's strip along the bottom.
    const Rect screenPx{0, 0, float(width), float(height)};
    const float bannerPx = kBannerUnits * Screen::canvasViewport().Scale();
    for (const Target& t : targets) {
      EXPECT_GE(t.px.width, kMinTargetPx - 0.01f) << t.name;
      EXPECT_GE(t.px.height, kMinTargetPx - 0.01f) << t.name;
      EXPECT_EQ(Clip(t.px, screenPx).width * Clip(t.px, screenPx).height, t.px.width * t.px.height)
          << t.name << " runs off the screen";
      EXPECT_GE(t.px.y, bannerPx - 0.5f) << t.name << " lies over the banner's strip";
    }
    ExpectApart(targets);
    out.sizes[screen] = Smallest(targets);
  };
  take("dressing");
  // The zoom's knob at either end of its strip stays clear of "+" and "−".
  Object* zoom = m.Find("Zoom");
  EXPECT_NE(zoom, nullptr);
  if (Slider* slider = zoom ? zoom->GetComponent<Slider>() : nullptr) {
    const float start = slider->normalizedValue();
    for (float end : {0.f, 1.f}) {
      slider->SetNormalizedValue(end);
      m.net.headless().Step();
      RebuildLayouts(m.net.world());
      const Rect knob = RectOf(*m.Find("Knob"));
      for (const char* button : {"ZoomIn", "ZoomOut"})
        EXPECT_FALSE(Overlap(knob, RectOf(*m.Find(button)))) << "the knob at " << end << " lies over " << button;
    }
    slider->SetNormalizedValue(start);
    m.net.headless().Step();
  }
  m.TapSlot(0);
  take("colouring");
  m.Tap("Camera");
  m.Settle();
  take("capture");
  return out;
}

TEST(PlayTargets, LandscapeTargetsAreAsBigAsThePhonesAndNoneOverlap) {
  struct Restore {
    ~Restore() {
      Screen::SetWideCanvasHeight(RectTransform::kReferenceSize.y);
      Screen::Set(540, 960);
    }
  } restore;
  struct Case {
    int width, height;
  };
  const Case cases[] = {{540, 960}, {540, 1170}, {1280, 720}};
  std::map<std::string, Screens> measured;
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    measured[size] = Measure(c.width, c.height);
    ASSERT_FALSE(HasFatalFailure());
  }
  // Every target of the upright phone is there, pressable and no smaller, on
  // the other two.
  const Screens& phone = measured["540x960"];
  for (const char* screen : {"dressing", "colouring", "capture"}) {
    ASSERT_TRUE(phone.sizes.count(screen));
    const auto& base = phone.sizes.at(screen);
    for (const char* name : {"Home", "Undo", "Redo", "Reset", "Camera", "Shuffle", "Code", "ZoomIn", "ZoomOut"})
      if (std::string(screen) != "capture") EXPECT_TRUE(base.count(name)) << screen << " has no " << name;
    for (const char* size : {"540x1170", "1280x720"}) {
      const auto& other = measured[size].sizes[screen];
      for (const auto& [name, want] : base) {
        SCOPED_TRACE(std::string(size) + " " + screen + " " + name);
        auto it = other.find(name);
        ASSERT_NE(it, other.end()) << "not pressable";
        EXPECT_GE(it->second.x, want.x - 0.5f) << "narrower than on the phone";
        EXPECT_GE(it->second.y, want.y - 0.5f) << "lower than on the phone";
      }
    }
  }
  const auto& colouring = phone.sizes.at("colouring");
  for (const char* name : {"ColorBtn", "PaintSlot", "Dress"}) EXPECT_TRUE(colouring.count(name)) << name;
  const auto& capture = phone.sizes.at("capture");
  for (const char* name : {"Save", "Share", "Close", "Transparent"}) EXPECT_TRUE(capture.count(name)) << name;
}

}  // namespace
}  // namespace plumora
