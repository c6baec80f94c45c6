/*
 * Checks where a frame is placed in a window and by which whole factor it is enlarged before a
 * smooth reduction brings it to that place. The placement tests compare complete rectangles, so
 * size and position are checked together. The enlargement test builds on them: its rectangle must
 * equal the one FrameDestination gives for the same sizes.
 */
#include "host/picture/frame_scaling.h"

#include <gtest/gtest.h>

namespace platform::desktop {
namespace {

TEST(FrameDestination, FillsTheBindingSideKeepsTheShapeAndCentres) {
  struct Case {
    const char* label;
    int windowWidth;
    int windowHeight;
    FrameRect expected;
  } const cases[] = {
      {"same size", 640, 480, {0, 0, 640, 480}},
      {"exactly twice", 1280, 960, {0, 0, 1280, 960}},
      {"1024x768: the whole screen", 1024, 768, {0, 0, 1024, 768}},
      {"1366x768 laptop: full height, bars at the sides", 1366, 768, {171, 0, 1024, 768}},
      {"1920x1080: full height", 1920, 1080, {240, 0, 1440, 1080}},
      {"1280x1024: full width, bars above and below", 1280, 1024, {0, 32, 1280, 960}},
      {"2560x1440", 2560, 1440, {320, 0, 1920, 1440}},
      {"3840x2160", 3840, 2160, {480, 0, 2880, 2160}},
      {"a preview pane", 200, 150, {0, 0, 200, 150}},
      {"a preview pane of another shape", 300, 150, {50, 0, 200, 150}},
      {"rounded to the nearest pixel", 641, 481, {0, 0, 641, 481}},
      {"smaller and narrower: width decides", 320, 400, {0, 80, 320, 240}},
      {"a sliver still gets a pixel", 1, 1000, {0, 499, 1, 1}},
  };
  // In the laptop case the height binds: 768 * 640 / 480 = 1024 wide, leaving (1366 - 1024) / 2 =
  // 171 on the left. The sliver's height of 0.75 becomes 1, and the 499.5 above it is cut to 499.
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

TEST(FrameScaleFor, EnlargesByTheSmallestWholeFactorThatReachesThenReducesSmoothly) {
  struct Case {
    const char* label;
    int windowWidth;
    int windowHeight;
    int factor;
    bool smooth;
  } const cases[] = {
      {"same size: nothing to do", 640, 480, 1, false},
      {"an exact multiple: plain repetition", 1280, 960, 2, false},
      {"four times exactly", 2560, 1920, 4, false},
      {"1024x768: twice, reduced", 1024, 768, 2, true},
      {"1920x1080: three times, reduced", 1920, 1080, 3, true},
      {"3840x2160: five times, reduced", 3840, 2160, 5, true},
      {"a preview pane: reduced from the frame itself", 200, 150, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The expected factor is the scale rounded up: 1024 / 640 = 1.6 gives 2, 1440 / 640 = 2.25
    // gives 3 and 2880 / 640 = 4.5 gives 5.
    const FrameScale scale = FrameScaleFor(640, 480, c.windowWidth, c.windowHeight);
    EXPECT_EQ(scale.rect, FrameDestination(640, 480, c.windowWidth, c.windowHeight));
    EXPECT_EQ(scale.wholeFactor, c.factor);
    EXPECT_EQ(scale.smooth, c.smooth);
    EXPECT_GE(640 * scale.wholeFactor, scale.rect.width) << "a reduction, never a further enlargement";
  }
}

}  // namespace
}  // namespace platform::desktop
