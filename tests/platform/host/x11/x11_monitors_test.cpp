// Which of the monitors a server lists get a window of the saver's (the
// picture on the primary one, a black cover on each other one that shows
// something of its own), what a cover leaves of the primary's picture, and
// the refresh rate read from a mode's timings (Xlib's macros come after
// GoogleTest's names).
#include <gtest/gtest.h>

#include "host/x11/x11_monitors.h"

#include <X11/extensions/Xrandr.h>

#include <array>
#include <vector>

namespace platform::x11 {
namespace {

// Checks three calculations on plain numbers, without opening a display: which monitors get a
// window and in what order, a mode's refresh rate, and the parts of one rectangle that lie outside
// another. Each runs through a table whose labels go into the trace, so a failure names its row.
// Order is part of the result: the primary monitor comes first in the list to cover, and leftover
// parts come as above, below, left, right.
std::vector<std::array<int, 4>> Places(const std::vector<Monitor>& monitors) {
  std::vector<std::array<int, 4>> places;
  for (const Monitor& m : monitors) places.push_back({m.x, m.y, m.width, m.height});
  return places;
}

// A monitor wholly inside another chosen one is dropped. With the primary at 1024 by 768, one at
// 100,100 of 640 by 480 ends at 740,580 and needs no window, while a larger one around the primary
// keeps its own.
TEST(MonitorsToCover, ThePrimaryFirstThenEachMonitorShowingSomethingOfItsOwn) {
  const Monitor left{0, 0, 1024, 768};
  const Monitor right{1024, 0, 800, 600};
  const Monitor below{0, 768, 1280, 1024};
  struct Case {
    const char* label;
    std::vector<Monitor> listed;
    // An index into listed; -1 or an index past the end falls back to the first entry.
    int primary;
    std::vector<std::array<int, 4>> expected;
  } const cases[] = {
      {"the primary listed first", {left, right}, 0, {{0, 0, 1024, 768}, {1024, 0, 800, 600}}},
      {"the primary listed second", {left, right}, 1, {{1024, 0, 800, 600}, {0, 0, 1024, 768}}},
      {"the primary listed last of three: the others keep their order",
       {left, below, right},
       2,
       {{1024, 0, 800, 600}, {0, 0, 1024, 768}, {0, 768, 1280, 1024}}},
      {"no primary: the first listed", {right, left}, -1, {{1024, 0, 800, 600}, {0, 0, 1024, 768}}},
      {"a primary index past the list: the first listed", {right, left}, 7, {{1024, 0, 800, 600}, {0, 0, 1024, 768}}},
      {"two of the same size at the same place: one", {left, left}, -1, {{0, 0, 1024, 768}}},
      {"a clone of the primary listed before it: the primary only", {right, right, left}, 1,
       {{1024, 0, 800, 600}, {0, 0, 1024, 768}}},
      {"a smaller one inside the primary listed second", {{100, 100, 640, 480}, left}, 1, {{0, 0, 1024, 768}}},
      {"a larger one around the primary: a cover of its own",
       {{0, 0, 1920, 1080}, left},
       1,
       {{0, 0, 1024, 768}, {0, 0, 1920, 1080}}},
      {"one overlapping another only in part: both", {left, {512, 0, 1024, 768}}, 0,
       {{0, 0, 1024, 768}, {512, 0, 1024, 768}}},
      {"one without pixels: none for it", {left, {1024, 0, 0, 600}, {1024, 0, 800, -1}}, 0, {{0, 0, 1024, 768}}},
      {"none listed", {}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Places(MonitorsToCover(c.listed, c.primary)), c.expected);
  }
}


// The rate is dotClock / (hTotal * vTotal): 25,175,000 / (800 * 525) = 59.94. Interlacing doubles
// it, 74,250,000 / 2,475,000 = 30 becoming 60, and double scan halves it, 120.11 becoming 60.05. A
// zero total gives 0 and not a division by zero.
TEST(ModeRefreshRate, IsTheDotClockOverTheWholeFrame) {
  struct Case {
    const char* label;
    unsigned long dotClock;
    unsigned hTotal;
    unsigned vTotal;
    unsigned long flags;
    double rate;
  } const cases[] = {
      {"640x480 at 59.94", 25'175'000, 800, 525, 0, 59.94},
      {"1280x720 at 144", 197'000'000, 1760, 778, 0, 143.87},
      {"1280x720 at 75", 95'750'000, 1696, 754, 0, 74.87},
      {"interlaced 1080: each field a refresh", 74'250'000, 2200, 1125, RR_Interlace, 60.0},
      {"double-scanned 320x240: each line twice", 12'587'500, 400, 262, RR_DoubleScan, 60.05},
      {"no dot clock", 0, 800, 525, 0, 0},
      {"no horizontal total", 25'175'000, 0, 525, 0, 0},
      {"no vertical total", 25'175'000, 800, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(ModeRefreshRate(c.dotClock, c.hTotal, c.vTotal, c.flags), c.rate, 0.01);
  }
}

// Two monitors count as equal here when place and size agree.
bool operator==(const Monitor& a, const Monitor& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The bands above and below take the other monitor's full width, and those at the sides only the
// shared height, so no two overlap. For 1280 by 960 over 1024 by 768 that leaves 960 - 768 = 192
// rows below and 1280 - 1024 = 256 columns at the right. Bands without area are left out.
TEST(MonitorCovers, CoverOnlyWhatThePrimaryMonitorDoesNotShow) {
  const Monitor primary{0, 0, 1024, 768};
  struct Case {
    const char* label;
    Monitor other;
    std::vector<Monitor> parts;
  } const cases[] = {
      {"beside it: all of it", {1024, 0, 800, 600}, {{1024, 0, 800, 600}}},
      {"a larger mirror at the same corner: the band below and the one right",
       {0, 0, 1280, 960},
       {{0, 768, 1280, 192}, {1024, 0, 256, 768}}},
      {"a larger one around it: four bands", {-10, -20, 1044, 808},
       {{-10, -20, 1044, 20}, {-10, 768, 1044, 20}, {-10, 0, 10, 768}, {1024, 0, 10, 768}}},
      {"the same size: nothing", {0, 0, 1024, 768}, {}},
      {"overlapping its right half: what sticks out", {512, 0, 1024, 768}, {{1024, 0, 512, 768}}},
      {"touching its edge only: all of it", {0, 768, 1024, 768}, {{0, 768, 1024, 768}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<Monitor> parts = OutsideOf(c.other, primary);
    // Has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(parts.size(), c.parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_TRUE(parts[i] == c.parts[i]) << "part " << i;
  }
}


}  // namespace
}  // namespace platform::x11
