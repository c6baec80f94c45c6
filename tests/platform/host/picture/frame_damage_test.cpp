#include "host/picture/frame_damage.h"

#include "each_vector_width.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform::desktop {
namespace {

constexpr int kWidth = 60;   // the last cell is cut to 4 columns
constexpr int kHeight = 37;  // and the last band to 5 rows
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

TEST(FrameDamage, EachBandGivesItsRunsOfChangedCells) {
  simd::ForEachVectorWidth([] {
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
      frame.ChangedIn(damage);
      for (auto [x, y] : c.pixels) frame.Set(x, y, 200);
      EXPECT_EQ(frame.ChangedIn(damage), c.expected);
      for (auto [x, y] : c.pixels) frame.Set(x, y, 0);
      EXPECT_EQ(frame.ChangedIn(damage), c.expected) << "changing back is a change too";
      EXPECT_TRUE(frame.ChangedIn(damage).empty());
    }
  });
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

// A colour is its three channels: a change of any one alone, of one entry,
// even by one step and of an index the frame does not use now, changes
// every pixel that may show it.
TEST(FrameDamage, AChangeOfAnyOneChannelAloneMakesItAllNew) {
  BYTE PALETTEENTRY::*const channels[] = {&PALETTEENTRY::peRed, &PALETTEENTRY::peGreen, &PALETTEENTRY::peBlue};
  for (int channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(std::string("channel ") + "rgb"[channel]);
    for (int entry : {0, 1, 200, 255}) {
      SCOPED_TRACE("entry " + std::to_string(entry));
      FrameDamage damage;
      Frame frame;
      frame.ChangedIn(damage);
      frame.palette[entry].*channels[channel] ^= 1;
      EXPECT_EQ(frame.ChangedIn(damage), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}}));
      EXPECT_TRUE(frame.ChangedIn(damage).empty()) << "the new colour is kept";
    }
  }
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

// A bottom-up frame (its first row last in memory, the pitch negative) and
// one whose rows lie far apart are read row by row at signed offsets: an
// unsigned step would carry the address past the end of memory and back,
// which the undefined-behaviour sanitizer stops.
TEST(FrameDamage, RowsAreReadAtTheirSignedPitch) {
  simd::ForEachVectorWidth([] {
    struct Case {
      const char* label;
      int pitch;
    } const cases[] = {{"bottom-up, rows padded", -kPitch}, {"bottom-up, rows packed", -kWidth},
                       {"rows a megabyte apart", 1 << 20}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const std::size_t step = static_cast<std::size_t>(c.pitch < 0 ? -c.pitch : c.pitch);
      std::vector<std::uint8_t> memory(step * kHeight, 0);
      // Row y of the frame starts at first + y * pitch.
      std::uint8_t* first = c.pitch < 0 ? &memory[step * (kHeight - 1)] : memory.data();
      const auto row = [&](int y) { return first + static_cast<std::ptrdiff_t>(y) * c.pitch; };
      for (int y = 0; y < kHeight; ++y) row(y)[y % kWidth] = static_cast<std::uint8_t>(y + 1);
      PALETTEENTRY palette[256] = {};
      FrameDamage damage;
      EXPECT_EQ(damage.Changed(first, kWidth, kHeight, c.pitch, palette).size(), 1u);
      for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(damage.Last()[y * kWidth + y % kWidth], y + 1) << "row " << y << " kept in frame order";
      row(kHeight - 1)[kWidth - 1] = 7;
      EXPECT_EQ(damage.Changed(first, kWidth, kHeight, c.pitch, palette),
                (std::vector<FrameRect>{{56, 32, 4, 5}}))
          << "a change in the last row, lowest in memory when bottom-up";
    }
  });
}

TEST(FrameDamage, FromABlankStartOnlyWhatIsNotIndexZeroIsNew) {
  simd::ForEachVectorWidth([] {
    FrameDamage damage;
    Frame frame;
    damage.StartFromBlank(kWidth, kHeight, frame.palette);
    EXPECT_TRUE(frame.ChangedIn(damage).empty()) << "a frame of index 0 is what was there";
    frame.Set(30, 20, 5);
    EXPECT_EQ(frame.ChangedIn(damage), (std::vector<FrameRect>{{24, 16, 8, 8}}));
    damage.StartFromBlank(kWidth, kHeight, frame.palette);
    frame.palette[0].peRed = 9;
    EXPECT_EQ(frame.ChangedIn(damage).size(), 1u) << "another colour 0 changes everything";
  });
}

TEST(FrameDamage, JoinedBoxesAreTightAndJoinWhereItPays) {
  simd::ForEachVectorWidth([] {
    struct Case {
      const char* label;
      int cost;
      std::vector<std::pair<int, int>> pixels;
      std::vector<FrameRect> expected;
    } const cases[] = {
        {"one pixel: just that pixel", 0, {{5, 3}}, {{5, 3, 1, 1}}},
        {"a run of cells: the box of its changed pixels", 0, {{10, 1}, {17, 6}}, {{10, 1, 8, 6}}},
        {"stacked bands: one box when nothing is wasted", 0, {{20, 6}, {20, 7}, {20, 8}, {20, 9}}, {{20, 6, 1, 4}}},
        {"stacked, rows apart: two boxes at no cost", 0, {{2, 6}, {2, 10}}, {{2, 6, 1, 1}, {2, 10, 1, 1}}},
        {"stacked, rows apart: one box when a rectangle costs more", 40, {{2, 6}, {2, 10}}, {{2, 6, 1, 5}}},
        {"on neighbouring bands but not above one another: two boxes", 40, {{2, 6}, {9, 9}},
         {{2, 6, 1, 1}, {9, 9, 1, 1}}},
        {"side by side across unchanged cells, cheap", 30, {{1, 2}, {25, 2}}, {{1, 2, 25, 1}}},
        {"side by side across unchanged cells, dear", 10, {{1, 2}, {25, 2}}, {{1, 2, 1, 1}, {25, 2, 1, 1}}},
        {"the last, cut cell and band", 0, {{kWidth - 1, kHeight - 1}}, {{kWidth - 1, kHeight - 1, 1, 1}}},
        // The box at 33,8 grows down and sideways, band by band; its join
        // onto the run at rows 24-31 would cover the box at 48,13, the
        // newest one, which that band no longer reaches.
        {"a join downwards that would grow over the newest box: not made", 120,
         {{33, 8}, {48, 13}, {57, 13}, {33, 16}, {44, 22}, {48, 25}, {37, 31}},
         {{33, 8, 12, 15}, {48, 13, 10, 1}, {37, 25, 12, 7}}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      FrameDamage damage;
      damage.SetRectangleCost(c.cost);
      Frame frame;
      frame.ChangedIn(damage);
      EXPECT_EQ(damage.Joined(), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}})) << "all new at first";
      for (auto [x, y] : c.pixels) frame.Set(x, y, 200);
      frame.ChangedIn(damage);
      EXPECT_EQ(damage.Joined(), c.expected);
      frame.ChangedIn(damage);
      EXPECT_TRUE(damage.Joined().empty());
      EXPECT_TRUE(damage.Reported().empty()) << "no second joining asked for";
    }
    // The second joining at these costs, beside a first at another.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("reported: ") + c.label);
      FrameDamage damage;
      damage.SetRectangleCost(c.cost == 0 ? 5000 : 0);
      damage.SetReportedCost(c.cost);
      Frame frame;
      frame.ChangedIn(damage);
      EXPECT_EQ(damage.Reported(), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}})) << "all new at first";
      for (auto [x, y] : c.pixels) frame.Set(x, y, 200);
      frame.ChangedIn(damage);
      EXPECT_EQ(damage.Reported(), c.expected);
      frame.ChangedIn(damage);
      EXPECT_TRUE(damage.Reported().empty());
      damage.SetReportedCost(-1);
      frame.Set(1, 1, 9);
      frame.ChangedIn(damage);
      EXPECT_TRUE(damage.Reported().empty()) << "stopped";
      EXPECT_FALSE(damage.Joined().empty());
    }
  });
}

// What is wrong with the joined boxes of the change from `before` to
// `after`, or nothing: each box inside the frame, in order, every changed
// pixel in one box, no pixel in two, and no more boxes than runs. covered
// is room for the count of boxes over each pixel.
std::string FaultInJoinedBoxes(const Frame& before, const Frame& after, std::size_t runs,
                               const std::vector<FrameRect>& boxes, std::vector<int>& covered) {
  if (boxes.size() > runs) return "more boxes (" + std::to_string(boxes.size()) + ") than runs";
  covered.assign(kWidth * kHeight, 0);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const FrameRect& box = boxes[i];
    if (!(box.width > 0 && box.height > 0 && box.x >= 0 && box.y >= 0 && box.x + box.width <= kWidth &&
          box.y + box.height <= kHeight))
      return "box " + std::to_string(i) + " outside the frame";
    if (i > 0 && !(boxes[i - 1].y < box.y || (boxes[i - 1].y == box.y && boxes[i - 1].x < box.x)))
      return "box " + std::to_string(i) + " out of order";
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) ++covered[y * kWidth + x];
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int count = covered[y * kWidth + x];
      const bool changed = after.indices[y * kPitch + x] != before.indices[y * kPitch + x];
      if (count > 1 || (changed && count == 0))
        return (count > 1 ? "covered twice at " : "a change left out at ") + std::to_string(x) + "," +
               std::to_string(y);
    }
  return {};
}

// Changes a few pixels (a third are left as they were) in a box of up to
// 14 x 14 somewhere in the frame, cut at its edges.
void ChangeABlob(Frame& frame, std::mt19937& random) {
  const int x0 = static_cast<int>(random() % kWidth), y0 = static_cast<int>(random() % kHeight);
  const int w = 1 + static_cast<int>(random() % 14), h = 1 + static_cast<int>(random() % 14);
  for (int y = y0; y < std::min(kHeight, y0 + h); ++y)
    for (int x = x0; x < std::min(kWidth, x0 + w); ++x)
      if (random() % 3) frame.Set(x, y, static_cast<std::uint8_t>(random()));
}

// Whatever changes, the joined boxes hold every changed pixel, none twice,
// in order, and the joining never makes more of them; so do the boxes of
// the second joining, at its own cost.
TEST(FrameDamage, JoinedBoxesCoverEveryChangeOnce) {
  simd::ForEachVectorWidth([] {
    std::mt19937 random(17);
    for (int cost : {0, 16, 200, 5000}) {
      const int reportedCost = 5000 - cost;
      SCOPED_TRACE("cost " + std::to_string(cost) + ", reported at " + std::to_string(reportedCost));
      FrameDamage damage;
      damage.SetRectangleCost(cost);
      damage.SetReportedCost(reportedCost);
      Frame frame;
      frame.ChangedIn(damage);
      for (int round = 0; round < 40; ++round) {
        const Frame before = frame;
        for (int blob = 0; blob < 4; ++blob) ChangeABlob(frame, random);
        const std::size_t runs = frame.ChangedIn(damage).size();
        std::vector<int> covered;
        ASSERT_EQ(FaultInJoinedBoxes(before, frame, runs, damage.Joined(), covered), "");
        ASSERT_EQ(FaultInJoinedBoxes(before, frame, runs, damage.Reported(), covered), "") << "reported";
      }
    }
  });
}

// The same over many more frames, each with anywhere from one to nine
// changed places. A join downwards can grow a box sideways over one that
// no longer reaches the band (so meets nothing there), and where that one
// is the newest box the arrangement is rare: a few dozen frames of four
// blobs never reach it; thousands at the costs where such joins pay do.
// Fixed seeds, so a failure names the frame that shows it.
TEST(FrameDamage, JoinedBoxesNeverOverlapOverThousandsOfFrames) {
  // The joining does not depend on the comparison's vector width (the test
  // above runs both): the processor's own is enough here.
  std::vector<int> covered;
  for (int cost : {0, 16, 64, 120, 200, 300, 5000}) {
    std::mt19937 random(static_cast<unsigned>(1000 + cost));
    FrameDamage damage;
    damage.SetRectangleCost(cost);
    Frame frame;
    frame.ChangedIn(damage);
    Frame before;
    for (int round = 0; round < 3000; ++round) {
      before.indices = frame.indices;
      const int blobs = 1 + static_cast<int>(random() % 9);
      for (int blob = 0; blob < blobs; ++blob) ChangeABlob(frame, random);
      const std::size_t runs = frame.ChangedIn(damage).size();
      const std::string fault = FaultInJoinedBoxes(before, frame, runs, damage.Joined(), covered);
      ASSERT_EQ(fault, "") << "cost " << cost << ", frame " << round << " (" << blobs << " blobs)";
    }
  }
}

}  // namespace
}  // namespace platform::desktop
