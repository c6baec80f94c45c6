/*
 * Feeds hand-edited indexed frames to FrameDamage and checks which rectangles it reports as
 * changed since the call before. Frame owns the pixels and the palette, and ChangedIn passes both
 * to Changed. A call both answers and makes its frame the reference for the next one, so the order
 * of calls inside a test matters.
 */
#include "host/frame_damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::desktop {
namespace {

constexpr int kWidth = 60;   // the last cell is cut to 4 columns
constexpr int kHeight = 37;  // and the last band to 5 rows
constexpr int kPitch = 80;  // rows padded, as a surface's are

struct Frame {
  // Sized by the pitch, not the width: 80 * 37 bytes, of which the last 20 in a row are padding.
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kPitch * kHeight, 0);
  PALETTEENTRY palette[256] = {};
  // Steps by the pitch, so (59, 20) lands at 20 * 80 + 59 = 1659. Nothing checks the range;
  // callers stay inside 60 by 37.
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

// Pixels are rounded out to cells of 8 by 8, and touching changed cells of one band merge. (10, 1)
// and (17, 6) fall in cells 1 and 2 of band 0, giving x 8 and width 16; (59, 20) falls in cell 7
// of band 2, cut to 4 columns.
TEST(FrameDamage, EachBandGivesItsRunsOfChangedCells) {
  struct Case {
    const char* label;
    std::vector<std::pair<int, int>> pixels;
    std::vector<FrameRect> expected;
  } const cases[] = {
      {"one pixel: its cell's band", {{5, 3}}, {{0, 0, 8, 8}}},
      {"first and last column of a row: two runs", {{0, 20}, {kWidth - 1, 20}}, {{0, 16, 8, 8}, {56, 16, 4, 8}}},
      {"neighbouring cells on the rows of a band: one run", {{10, 1}, {17, 6}}, {{8, 0, 16, 8}}},
      {"a changed cell between two unchanged ones", {{20, 4}, {52, 4}}, {{16, 0, 8, 8}, {48, 0, 8, 8}}},
      {"two bands", {{7, 2}, {50, 17}}, {{0, 0, 8, 8}, {48, 16, 8, 8}}},
      {"the last, short band", {{9, 36}}, {{8, 32, 8, 5}}},
      {"a change at the end of a cell", {{15, 9}}, {{8, 8, 8, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FrameDamage damage;
    Frame frame;
    // Uses up the whole-frame answer a new FrameDamage gives first; without this call no case
    // would see its own cells.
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
  // No pixel uses index 77, yet the change still counts: palettes are compared as a whole, not by
  // the entries in use.
  frame.palette[77].peGreen = 1;
  EXPECT_EQ(frame.ChangedIn(damage).size(), 1u);
  EXPECT_EQ(frame.ChangedIn(damage).size(), 0u);
  frame.palette[77].peFlags = 4;  // not a colour
  EXPECT_TRUE(frame.ChangedIn(damage).empty());
  // Pixels and palette are as in the call before, so only Forget can bring the whole frame back.
  damage.Forget();
  EXPECT_EQ(frame.ChangedIn(damage), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}}));
  EXPECT_EQ(damage.Changed(frame.indices.data(), 32, kHeight, kPitch, frame.palette),
            (std::vector<FrameRect>{{0, 0, 32, kHeight}}));
}

// Only one side differing from the frame before is a new size too: the kept
// copy is of the old size and compares nothing of the new one.
TEST(FrameDamage, AFrameOfAnotherSizeInOneDirectionIsAllNew) {
  struct Case {
    const char* label;
    int width, height;
  } const cases[] = {
      {"taller, as wide", kWidth, kHeight},
      {"shorter, as wide", kWidth, kHeight - 9},
      {"narrower, as tall", kWidth - 8, kHeight - 9},
      {"wider, as tall", kWidth, kHeight - 9},
  };
  // Shared by all the cases, so their order matters: each label describes the size relative to the
  // one before. Heights and widths go from 60x17 to 60x37, 60x28, 52x28 and back to 60x28.
  FrameDamage damage;
  Frame frame;
  damage.Changed(frame.indices.data(), kWidth, kHeight - 20, kPitch, frame.palette);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(damage.Changed(frame.indices.data(), c.width, c.height, kPitch, frame.palette),
              (std::vector<FrameRect>{{0, 0, c.width, c.height}}));
    EXPECT_TRUE(damage.Changed(frame.indices.data(), c.width, c.height, kPitch, frame.palette).empty());
  }
}

TEST(FrameDamage, FromABlankStartOnlyWhatIsNotIndexZeroIsNew) {
  FrameDamage damage;
  Frame frame;
  // Sets the reference without a frame having been passed, so the first Changed can report nothing
  // instead of everything.
  damage.StartFromBlank(kWidth, kHeight, frame.palette);
  EXPECT_TRUE(frame.ChangedIn(damage).empty()) << "a frame of index 0 is what was there";
  frame.Set(30, 20, 5);
  EXPECT_EQ(frame.ChangedIn(damage), (std::vector<FrameRect>{{24, 16, 8, 8}}));
  damage.StartFromBlank(kWidth, kHeight, frame.palette);
  frame.palette[0].peRed = 9;
  EXPECT_EQ(frame.ChangedIn(damage).size(), 1u) << "another colour 0 changes everything";
}

}  // namespace
}  // namespace platform::desktop
