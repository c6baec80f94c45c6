// The generator the layer puts in place of the C library's: the platform C
// runtime's sequence, draws 0..32767, reached by every caller in the program.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "c_random_other_unit.h"
#include "platform_testing.h"

namespace {

// The platform C runtime's first draws after srand(1): the sequence a
// Windows build of the same code draws.
const std::vector<int> kSeedOneDraws = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

// Tests share one process and one generator, so each starts from a reset and none depends on the
// draws of another.
class CRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::testing::ResetPlatform(); }
};

// Takes the draw as a function pointer so that one loop serves callers from either translation
// unit.
std::vector<int> Draw(int (*draw)(), std::size_t count) {
  std::vector<int> draws;
  for (std::size_t i = 0; i < count; ++i) draws.push_back(draw());
  return draws;
}

int DrawStd() { return std::rand(); }

TEST_F(CRandomTest, EveryCallerGetsThePlatformSequence) {
  struct Case {
    const char* label;
    void (*seed)(unsigned int);
    int (*draw)();
  };
  // The third case passes only if both units share one generator state, since the seed is set in
  // one and the draws are made in the other.
  const Case cases[] = {
      {"std::srand and std::rand here", [](unsigned int s) { std::srand(s); }, DrawStd},
      {"srand and rand from another unit", SeedFromOtherUnit, DrawFromOtherUnit},
      {"seeded here, drawn from another unit", [](unsigned int s) { std::srand(s); }, DrawFromOtherUnit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Seeding again for each case is needed, because the case before has already moved the shared
    // generator ten draws on.
    c.seed(1);
    EXPECT_EQ(Draw(c.draw, kSeedOneDraws.size()), kSeedOneDraws);
  }
}

// Nothing seeds here: the reset in SetUp stands in for the start of a process.
TEST_F(CRandomTest, AFreshProcessDrawsAsIfSeededWithOne) {
  EXPECT_EQ(Draw(DrawFromOtherUnit, kSeedOneDraws.size()), kSeedOneDraws);
}

TEST_F(CRandomTest, TheSeedFixesTheSequence) {
  struct Case {
    const char* label;
    unsigned int seed;
    std::vector<int> first;
  };
  // The first draws follow from seed * 214013 + 2531011 in 32 bits, shifted right by 16 and cut to
  // 15 bits: seed 0 gives 2531011 >> 16 = 38, and the largest seed acts as -1, giving 2316998 >>
  // 16 = 35.
  const Case cases[] = {
      {"seed 0", 0u, {38, 7719, 21238, 2437, 8855}},
      {"largest seed", 0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308}},
      {"a tick-like seed", 12345u, {7584, 19164, 25795, 22125, 5828}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::srand(c.seed);
    const std::vector<int> once = Draw(DrawStd, 1000);
    std::srand(c.seed);
    const std::vector<int> again = Draw(DrawStd, 1000);
    EXPECT_EQ(once, again);
    EXPECT_EQ(std::vector<int>(once.begin(), once.begin() + 5), c.first);
  }
}

TEST_F(CRandomTest, DrawsCoverZeroTo32767AndNothingElse) {
  std::srand(20240601u);
  // Each bound starts at the opposite end of the range, so it reaches its expected value only
  // through a real draw.
  int lowest = 32767;
  int highest = 0;
  // About six draws for each of the 32768 values, enough to meet both ends; the fixed seed makes
  // the outcome the same on every run.
  for (int i = 0; i < 200000; ++i) {
    const int draw = std::rand();
    ASSERT_GE(draw, 0);
    ASSERT_LE(draw, 32767);
    lowest = std::min(lowest, draw);
    highest = std::max(highest, draw);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 32767);
}

TEST_F(CRandomTest, ResetGoesBackToSeedOne) {
  std::srand(777);
  std::rand();
  platform::testing::ResetPlatform();
  EXPECT_EQ(std::rand(), kSeedOneDraws.front());
}

}  // namespace
