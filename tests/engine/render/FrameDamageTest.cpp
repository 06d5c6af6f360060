/*
 * Checks which box of the window has to be painted again, given the marks of the frame before and
 * those of the new one. Each case commits its first list, fills in the second and compares the box
 * from Changed. With no earlier frame to compare, at the start or after Forget, the answer must be
 * the whole window.
 */
#include "engine/render/FrameDamage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumora {
namespace {

// The numbers are two corners, x0, y0, x1, y1, not a size.
const PixelBox kWhole{0, 0, 100, 200};

// A frame of marks painted in order.
std::vector<DamageMark> Frame(std::initializer_list<DamageMark> marks) { return marks; }

TEST(FrameDamage, OnlyTheMarksThatDifferArePaintedAgainOldAndNewPlaces) {
  const DamageMark clear{1, kWhole};
  const DamageMark panel{2, {10, 10, 90, 190}};
  const DamageMark bar{3, {20, 50, 40, 60}};
  const DamageMark longerBar{4, {20, 50, 70, 60}};
  const DamageMark label{5, {20, 70, 80, 90}};
  const DamageMark otherLabel{6, {20, 70, 60, 90}};
  const DamageMark button{7, {30, 100, 70, 130}};
  // Has the button's number but another box, so a change of place alone must count as a
  // difference.
  const DamageMark movedButton{7, {30, 140, 70, 170}};
  struct Case {
    std::string what;
    std::vector<DamageMark> before, after;
    PixelBox expected;
  };
  // Marks that only shift in the list must not count. When the button goes, the label moves from
  // fourth to third place, yet the expected box is the button's alone; with the label's box it
  // would begin at y 70 instead of 100.
  const Case cases[] = {
      {"nothing changed", Frame({clear, panel, bar, label}), Frame({clear, panel, bar, label}), {}},
      {"a bar grows", Frame({clear, panel, bar, label}), Frame({clear, panel, longerBar, label}), {20, 50, 70, 60}},
      {"a bar and a label change", Frame({clear, panel, bar, label}), Frame({clear, panel, longerBar, otherLabel}),
       {20, 50, 80, 90}},
      {"a button moves: where it was and where it is", Frame({clear, button}), Frame({clear, movedButton}),
       {30, 100, 70, 170}},
      {"a button goes", Frame({clear, panel, button, label}), Frame({clear, panel, label}), {30, 100, 70, 130}},
      {"a bar comes in its place", Frame({clear, panel, button, label}), Frame({clear, panel, bar, bar, label}),
       {20, 50, 70, 130}},
      {"a label appears on top", Frame({clear, panel}), Frame({clear, panel, label}), {20, 70, 80, 90}},
      {"the background changes", Frame({clear, panel, label}), Frame({DamageMark{9, kWhole}, panel, label}), kWhole},
      {"a mark reaching outside the window", Frame({clear}), Frame({clear, DamageMark{8, {-50, 150, 40, 400}}}),
       {0, 150, 40, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameDamage damage;
    damage.Current() = c.before;
    EXPECT_EQ(damage.Changed(kWhole), kWhole) << "no frame before the first";
    damage.Commit();
    damage.Current() = c.after;
    PixelBox got = damage.Changed(kWhole);
    EXPECT_EQ(got, c.expected) << got.x0 << " " << got.y0 << " " << got.x1 << " " << got.y1;
    damage.Commit();
    EXPECT_TRUE(damage.Current().empty()) << "a commit starts the next frame empty";
    damage.Forget();
    // These are the marks just committed, so without the Forget nothing would differ and the box
    // would be empty.
    damage.Current() = c.after;
    EXPECT_EQ(damage.Changed(kWhole), kWhole) << "forgotten: painted whole";
  }
}

}  // namespace
}  // namespace plumora
