// The sprite table's start values: which draw of the generator becomes which
// field, the ranges, and the tick reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "anim/sprite_table.h"
#include "platform_testing.h"

namespace {

namespace pt = platform::testing;

// The fifteen velocities a step draw can give, by remainder 0..14.
constexpr double kVelocityByRemainder[15] = {-0.08, -0.07, -0.06, -0.05, -0.04, -0.03, -0.02, -0.01,
                                             0.0,   0.01,  0.02,  0.03,  0.04,  0.05,  0.06};

class SpriteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::ResetPlatform();
    for (Sprite& sprite : sprites) sprite = Sprite{};
  }

  // The draws InitSprites will see for a seed, taken from the same generator.
  static std::vector<int> DrawsFor(unsigned seed) {
    std::srand(seed);
    std::vector<int> draws(6 * kSpriteCount);
    for (int& draw : draws) draw = std::rand();
    return draws;
  }
};

TEST_F(SpriteTableTest, EachRecordTakesSixDrawsInFieldOrder) {
  for (DWORD seed : {DWORD{0}, DWORD{1}, DWORD{123456}, DWORD{0xFFFFFFFF}}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    pt::SetTick(seed);
    const std::vector<int> draws = DrawsFor(seed);
    InitSprites();
    for (int i = 0; i < kSpriteCount; ++i) {
      SCOPED_TRACE(testing::Message() << "record " << i);
      const int* d = &draws[6 * i];
      const Sprite& sprite = sprites[i];
      EXPECT_EQ(sprite.x, d[0] % 640);
      EXPECT_EQ(sprite.y, d[1] % 480);
      EXPECT_EQ(sprite.frameInterval, static_cast<DWORD>(d[2] % 50 + 10));
      EXPECT_EQ(sprite.vx, kVelocityByRemainder[d[3] % 15]);
      EXPECT_EQ(sprite.vy, kVelocityByRemainder[d[4] % 15]);
      EXPECT_EQ(sprite.frame, d[5] % 17);
    }
    // The seventh draw is record 1's x; the 180th is record 29's frame.
    EXPECT_EQ(sprites[1].x, draws[6] % 640);
    EXPECT_EQ(sprites[29].frame, draws[179] % 17);
  }
}

TEST_F(SpriteTableTest, GeneratorKeepsItsContract) {
  // Every draw is 0..32767 and the seed fixes the sequence.
  std::srand(99);
  std::vector<int> first(1000);
  for (int& draw : first) {
    draw = std::rand();
    ASSERT_GE(draw, 0);
    ASSERT_LE(draw, 32767);
  }
  std::srand(99);
  for (int draw : first) ASSERT_EQ(std::rand(), draw);
}

TEST_F(SpriteTableTest, ValuesStayInTheirRangesOverManySeeds) {
  std::set<double> velocities;
  std::set<DWORD> intervals;
  for (DWORD seed = 0; seed < 2000; seed += 7) {
    pt::SetTick(seed * 2654435761u);
    InitSprites();
    for (const Sprite& sprite : sprites) {
      ASSERT_GE(sprite.x, 0);
      ASSERT_LE(sprite.x, 639);
      ASSERT_GE(sprite.y, 0);
      ASSERT_LE(sprite.y, 479);
      ASSERT_GE(sprite.frame, 0);
      ASSERT_LE(sprite.frame, 16);
      ASSERT_EQ(sprite.width, 114);
      ASSERT_EQ(sprite.height, 119);
      ASSERT_EQ(sprite.frameCount, 17);
      ASSERT_EQ(sprite.framesPerRow, 6);
      velocities.insert(sprite.vx);
      velocities.insert(sprite.vy);
      intervals.insert(sprite.frameInterval);
    }
  }
  EXPECT_EQ(velocities, std::set<double>(std::begin(kVelocityByRemainder), std::end(kVelocityByRemainder)));
  EXPECT_EQ(*intervals.begin(), 10u);
  EXPECT_EQ(*intervals.rbegin(), 59u);
}

TEST_F(SpriteTableTest, SeedsWithTheTickAndStampsEachRecordWithTwoLaterReads) {
  // The clock moves on by 1 ms at every read: the seed is read first, then
  // lastFrameTick and lastMoveTick of each record in turn.
  pt::SetTick(0xFFFFFFF0u);
  pt::SetTickStepPerRead(1);
  const std::vector<int> draws = DrawsFor(0xFFFFFFF0u);
  InitSprites();
  EXPECT_EQ(sprites[0].x, draws[0] % 640);
  for (int i = 0; i < kSpriteCount; ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i);
    EXPECT_EQ(sprites[i].lastFrameTick, static_cast<DWORD>(0xFFFFFFF0u + 1 + 2 * i));
    EXPECT_EQ(sprites[i].lastMoveTick, static_cast<DWORD>(sprites[i].lastFrameTick + 1));
  }
}

}  // namespace
