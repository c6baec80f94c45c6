/*
 * Checks the bookkeeping that tells which parts of each buffer are out of date and which parts a
 * commit must report as damage. Changed adds areas both to each buffer's own list and to the lists
 * for the next commit. Written empties one buffer's list and Committed empties the commit's;
 * neither touches the other's, so each frame shown needs both calls. Short tests of the commit
 * gate and of rectangle subtraction follow.
 */
#include "host/wayland/buffer_damage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace platform::wayland {
namespace {

using desktop::FrameRect;
using Rects = std::vector<FrameRect>;

TEST(BufferDamage, NewBuffersLackEverythingAndTheFirstCommitDamagesAll) {
  BufferDamage damage;
  damage.Reset(2, 100, 50);
  EXPECT_EQ(damage.StaleIn(0), (Rects{{0, 0, 100, 50}}));
  EXPECT_EQ(damage.StaleIn(1), (Rects{{0, 0, 100, 50}}));
  EXPECT_EQ(damage.Uncommitted(), (Rects{{0, 0, 100, 50}}));
}

// Three frames with two buffers: A, then B while A is the compositor's,
// then A again, which must catch up on what changed while B was shown.
TEST(BufferDamage, ABufferWrittenAgainGetsEveryChangeSinceItWasWrittenLast) {
  BufferDamage damage;
  damage.Reset(2, 100, 50);
  damage.Written(0);
  damage.Committed();
  damage.Written(1);  // both written whole once

  damage.Changed({{10, 10, 5, 5}});
  EXPECT_EQ(damage.StaleIn(0), (Rects{{10, 10, 5, 5}}));
  damage.Written(0);
  EXPECT_EQ(damage.Uncommitted(), (Rects{{10, 10, 5, 5}}));
  damage.Committed();

  damage.Changed({{20, 20, 5, 5}});
  EXPECT_EQ(damage.StaleIn(1), (Rects{{10, 10, 5, 5}, {20, 20, 5, 5}})) << "B missed the first change too";
  damage.Written(1);
  EXPECT_EQ(damage.Uncommitted(), (Rects{{20, 20, 5, 5}})) << "the compositor has the first one already";
  damage.Committed();

  // Buffer 0 was last written between the first change and the second, so it owes the areas at 20
  // and 30 but no longer the one at 10.
  damage.Changed({{30, 30, 5, 5}});
  EXPECT_EQ(damage.StaleIn(0), (Rects{{20, 20, 5, 5}, {30, 30, 5, 5}}));
}

// A frame that is not committed (no frame callback yet) keeps its changes
// for the next commit's damage.
TEST(BufferDamage, ChangesOfFramesNotCommittedGoWithTheNextCommit) {
  BufferDamage damage;
  damage.Reset(1, 100, 50);
  damage.Written(0);
  damage.Committed();
  damage.Changed({{1, 1, 2, 2}});
  damage.Changed({{5, 5, 2, 2}});
  EXPECT_EQ(damage.Uncommitted(), (Rects{{1, 1, 2, 2}, {5, 5, 2, 2}}));
  EXPECT_EQ(damage.StaleIn(0), (Rects{{1, 1, 2, 2}, {5, 5, 2, 2}}));
}

// The areas drawn are what buffers lack and what the next commit's buffer
// gets drawn; the compositor is told of the damage, however it is cut.
TEST(BufferDamage, BuffersLackWhatWasDrawnAndTheCompositorIsToldTheDamage) {
  BufferDamage damage;
  damage.Reset(2, 100, 50);
  EXPECT_EQ(damage.DrawnSinceCommit(), (Rects{{0, 0, 100, 50}})) << "at first, everything";
  damage.Written(0);
  damage.Written(1);
  damage.Committed();
  EXPECT_FALSE(damage.AnyUncommitted());

  // The first list is what was drawn, the second the damage to report. Here one rectangle spans
  // both drawn ones and the gap between them: x from 10 to 35, hence width 25.
  damage.Changed({{10, 10, 5, 5}, {30, 10, 5, 5}}, {{10, 10, 25, 5}});
  EXPECT_TRUE(damage.AnyUncommitted());
  EXPECT_EQ(damage.StaleIn(0), (Rects{{10, 10, 5, 5}, {30, 10, 5, 5}}));
  EXPECT_EQ(damage.StaleIn(1), (Rects{{10, 10, 5, 5}, {30, 10, 5, 5}}));
  EXPECT_EQ(damage.DrawnSinceCommit(), (Rects{{10, 10, 5, 5}, {30, 10, 5, 5}}));
  EXPECT_EQ(damage.Uncommitted(), (Rects{{10, 10, 25, 5}}));
  // Only buffer 0 catches up here, so the commit empties the commit's lists while buffer 1 keeps
  // its debt.
  damage.Written(0);
  damage.Committed();
  EXPECT_TRUE(damage.DrawnSinceCommit().empty());
  EXPECT_TRUE(damage.Uncommitted().empty());
  EXPECT_FALSE(damage.AnyUncommitted());
  EXPECT_EQ(damage.StaleIn(1), (Rects{{10, 10, 5, 5}, {30, 10, 5, 5}})) << "B still lacks what was drawn";
}

TEST(BufferDamage, ASurfaceNeverShownKeepsABoundedListAsTheBoxAroundItAll) {
  BufferDamage damage;
  damage.Reset(1, 1000, 1000);
  damage.Written(0);
  damage.Committed();
  // With no Written or Committed in the loop, nothing empties the lists, so only merging can keep
  // them within kMaxAreas. The largest corner is 899, so each 3 by 4 area ends by 903, inside the
  // surface.
  for (int i = 0; i < 10000; ++i) damage.Changed({{i % 900, (i * 7) % 900, 3, 4}});
  EXPECT_LE(damage.Uncommitted().size(), BufferDamage::kMaxAreas);
  EXPECT_LE(damage.DrawnSinceCommit().size(), BufferDamage::kMaxAreas);
  EXPECT_LE(damage.StaleIn(0).size(), BufferDamage::kMaxAreas);
  // Every change is still covered.
  const auto covers = [](const Rects& list, int x, int y) {
    for (const FrameRect& r : list)
      if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return true;
    return false;
  };
  // The offsets probe different pixels of each 3 by 4 area: (2, 3) is its last one, (0, 0) its
  // first and (1, 1) an inner one, so a box cut short at either end shows up.
  for (int i = 0; i < 10000; i += 37) {
    EXPECT_TRUE(covers(damage.Uncommitted(), i % 900 + 2, (i * 7) % 900 + 3)) << i;
    EXPECT_TRUE(covers(damage.StaleIn(0), i % 900, (i * 7) % 900)) << i;
    EXPECT_TRUE(covers(damage.DrawnSinceCommit(), i % 900 + 1, (i * 7) % 900 + 1)) << i;
  }
}

TEST(BufferDamage, AReplacedBufferLacksEverythingAgain) {
  BufferDamage damage;
  damage.Reset(2, 100, 50);
  damage.Written(0);
  damage.Written(1);
  damage.Replaced(1);
  EXPECT_TRUE(damage.StaleIn(0).empty());
  EXPECT_EQ(damage.StaleIn(1), (Rects{{0, 0, 100, 50}}));
  // Reset made only buffers 0 and 1, so index 2 must be accepted as a new buffer and start out
  // wholly stale.
  damage.Replaced(2);
  EXPECT_EQ(damage.StaleIn(2), (Rects{{0, 0, 100, 50}})) << "a third buffer, made later";
}

TEST(CommitGate, OpenUntilACommitThenShutUntilItsFrameCallback) {
  CommitGate gate;
  EXPECT_TRUE(gate.Open());
  gate.Committed();
  EXPECT_FALSE(gate.Open());
  gate.CallbackDone();
  EXPECT_TRUE(gate.Open());
}

}  // namespace
}  // namespace platform::wayland

namespace platform::wayland {
namespace {

// Every pixel of the areas that none of minus covers, once: checked pixel
// by pixel against random rectangles.
TEST(AreasOutside, CoverExactlyThePixelsOfTheAreasThatNoneOfMinusCovers) {
  // The fixed seed gives the same rectangles on every run, so a failing round can be repeated.
  std::mt19937 random(11);
  constexpr int kW = 64, kH = 48;
  for (int round = 0; round < 200; ++round) {
    const auto rects = [&](int count) {
      std::vector<desktop::FrameRect> made;
      for (int i = 0; i < count; ++i) {
        const int x = static_cast<int>(random() % kW), y = static_cast<int>(random() % kH);
        // Sizes run from 1 to what is left of the grid: at x = 63 the width can only be 1. No
        // rectangle is empty or leaves the grid, which keeps the counting below within its arrays.
        made.push_back({x, y, static_cast<int>(random() % (kW - x)) + 1, static_cast<int>(random() % (kH - y)) + 1});
      }
      return made;
    };
    // Zero to five rectangles each, so empty lists on either side come up too.
    const auto areas = rects(static_cast<int>(random() % 6));
    const auto minus = rects(static_cast<int>(random() % 6));
    std::vector<int> expected(kW * kH, 0), got(kW * kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const auto in = [x, y](const std::vector<desktop::FrameRect>& list) {
          for (const auto& r : list)
            if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return true;
          return false;
        };
        expected[y * kW + x] = in(areas) && !in(minus) ? 1 : 0;
      }
    // Counting instead of marking catches overlaps in the result: a pixel returned twice gives 2
    // where 1 is expected, even if several input areas share it.
    for (const auto& r : AreasOutside(areas, minus))
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) ++got[y * kW + x];
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace platform::wayland
