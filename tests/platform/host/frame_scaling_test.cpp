/*
 * Checks where FrameDestination puts a 640x480 frame in windows of many sizes: enlarged by whole
 * factors only, shrunk to fit when the window is smaller, and centred in both cases.
 */
#include "host/frame_scaling.h"

#include <gtest/gtest.h>

namespace platform::sdl {
namespace {

// At 1920x1080 the height allows 2.25 times, so the factor is 2; the 640 and 120 pixels left over
// are halved into offsets 320 and 60. In the 1x1000 window the scaled height would fall below one
// pixel and is held at 1, with y = 999 / 2 = 499.
TEST(FrameDestination, KeepsAspectCentresAndPrefersWholeFactors) {
  struct Case {
    const char* label;
    int windowWidth;
    int windowHeight;
    FrameRect expected;
  } const cases[] = {
      {"same size", 640, 480, {0, 0, 640, 480}},
      {"exactly twice", 1280, 960, {0, 0, 1280, 960}},
      {"1024x768: once, centred", 1024, 768, {192, 144, 640, 480}},
      {"1920x1080: twice, bars on all sides", 1920, 1080, {320, 60, 1280, 960}},
      {"1280x1024: twice, bars above and below", 1280, 1024, {0, 32, 1280, 960}},
      {"2560x1440: three times", 2560, 1440, {320, 0, 1920, 1440}},
      {"3840x2160: four times", 3840, 2160, {640, 120, 2560, 1920}},
      {"one pixel short of twice stays once", 1279, 960, {319, 240, 640, 480}},
      {"smaller and wider: height decides", 800, 240, {240, 0, 320, 240}},
      {"smaller and narrower: width decides", 320, 400, {0, 80, 320, 240}},
      {"smaller, same shape", 320, 240, {0, 0, 320, 240}},
      {"a sliver still gets a pixel", 1, 1000, {0, 499, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FrameDestination(640, 480, c.windowWidth, c.windowHeight), c.expected);
  }
}

TEST(FrameDestination, EmptySizesGiveAnEmptyRectangle) {
  EXPECT_EQ(FrameDestination(0, 480, 1024, 768), FrameRect{});
  EXPECT_EQ(FrameDestination(640, 480, 0, 768), FrameRect{});
  EXPECT_EQ(FrameDestination(640, -1, 1024, 768), FrameRect{});
}

}  // namespace
}  // namespace platform::sdl
