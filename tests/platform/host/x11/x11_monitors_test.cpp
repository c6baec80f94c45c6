// Which of the monitors a server lists get a window of the saver's: the
// picture on the primary one, a black cover on each other one that shows
// something of its own.
#include <gtest/gtest.h>

#include "host/x11/x11_monitors.h"

#include <array>
#include <vector>

namespace platform::x11 {
namespace {

std::vector<std::array<int, 4>> Places(const std::vector<Monitor>& monitors) {
  std::vector<std::array<int, 4>> places;
  for (const Monitor& m : monitors) places.push_back({m.x, m.y, m.width, m.height});
  return places;
}

TEST(MonitorsToCover, ThePrimaryFirstThenEachMonitorShowingSomethingOfItsOwn) {
  const Monitor left{0, 0, 1024, 768};
  const Monitor right{1024, 0, 800, 600};
  const Monitor below{0, 768, 1280, 1024};
  struct Case {
    const char* label;
    std::vector<Monitor> listed;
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

}  // namespace
}  // namespace platform::x11
