#include "host/frame_damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::desktop {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 40;
constexpr int kPitch = 80;  // rows padded, as a surface's are

struct Frame {
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kPitch * kHeight, 0);
  PALETTEENTRY palette[256] = {};
  void Set(int x, int y, std::uint8_t value) { indices[y * kPitch + x] = value; }
  const std::vector<FrameRect>& ChangedIn(FrameDamage& damage) {
    return damage.Changed(indices.data(), kWidth, kHeight, kPitch, palette);
  }
};

TEST(FrameDamage, FirstFrameIsWholeThenOnlyWhatChanged) {
  FrameDamage damage;
  Frame frame;
  EXPECT_EQ(frame.ChangedIn(damage), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}}));
  EXPECT_TRUE(frame.ChangedIn(damage).empty()) << "the same frame again";
  frame.indices[kWidth + 3] = 9;  // padding past the row's end is no pixel
  EXPECT_TRUE(frame.ChangedIn(damage).empty());
}

TEST(FrameDamage, EachChangedBandGivesItsChangedColumns) {
  struct Case {
    const char* label;
    std::vector<std::pair<int, int>> pixels;
    std::vector<FrameRect> expected;
  } const cases[] = {
      {"one pixel", {{5, 3}}, {{5, 0, 1, 16}}},
      {"first and last column of a row", {{0, 20}, {kWidth - 1, 20}}, {{0, 16, kWidth, 16}}},
      {"columns met across the rows of a band", {{10, 1}, {30, 14}}, {{10, 0, 21, 16}}},
      {"two bands", {{7, 2}, {50, 17}}, {{7, 0, 1, 16}, {50, 16, 1, 16}}},
      {"the last, short band", {{9, 39}}, {{9, 32, 1, 8}}},
      {"a change in the middle of an eight-byte run", {{12, 5}, {13, 5}}, {{12, 0, 2, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameDamage damage;
    Frame frame;
    frame.ChangedIn(damage);
    for (auto [x, y] : c.pixels) frame.Set(x, y, 200);
    EXPECT_EQ(frame.ChangedIn(damage), c.expected);
    for (auto [x, y] : c.pixels) frame.Set(x, y, 0);
    EXPECT_EQ(frame.ChangedIn(damage), c.expected) << "changing back is a change too";
    EXPECT_TRUE(frame.ChangedIn(damage).empty());
  }
}

TEST(FrameDamage, ANewPaletteSizeOrForgettingMakesItAllNew) {
  FrameDamage damage;
  Frame frame;
  frame.ChangedIn(damage);
  frame.palette[77].peGreen = 1;
  EXPECT_EQ(frame.ChangedIn(damage).size(), 1u);
  EXPECT_EQ(frame.ChangedIn(damage).size(), 0u);
  frame.palette[77].peFlags = 4;  // not a colour
  EXPECT_TRUE(frame.ChangedIn(damage).empty());
  damage.Forget();
  EXPECT_EQ(frame.ChangedIn(damage), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}}));
  EXPECT_EQ(damage.Changed(frame.indices.data(), 32, kHeight, kPitch, frame.palette),
            (std::vector<FrameRect>{{0, 0, 32, kHeight}}));
}

}  // namespace
}  // namespace platform::desktop
