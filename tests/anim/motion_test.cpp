// Motion and frame advance: truncation, wrap, frame timing, tick wrap.
#include <gtest/gtest.h>

#include "anim/motion.h"
#include "anim/sprite_table.h"
#include "display/display_state.h"
#include "shell/shell.h"
#include "platform_testing.h"
#include "support/saver_state.h"

namespace {

namespace pt = platform::testing;

// Starts at frame 0 with both time stamps equal, so movement and frame advance measure their
// elapsed time from the same tick.
Sprite MakeSprite(int x, int y, double vx, double vy, DWORD lastMoveTick) {
  Sprite sprite = saver_test::SpriteAt(x, y, 0);
  sprite.vx = vx;
  sprite.vy = vy;
  sprite.lastMoveTick = lastMoveTick;
  sprite.frameInterval = 1000000;  // no frame change unless a case sets one
  sprite.lastFrameTick = lastMoveTick;
  return sprite;
}

class MotionTest : public ::testing::Test {
 protected:
  // MoveSprites is called directly in most tests, so no window or display is made here. Every
  // record rests in mid-screen, and a test then replaces the ones it needs.
  void SetUp() override {
    pt::ResetPlatform();
    for (Sprite& sprite : sprites) sprite = MakeSprite(300, 200, 0.0, 0.0, 0);
  }
};

struct PositionCase {
  const char* name;
  int x, y;
  double vx, vy;
  DWORD lastMoveTick, now;
  int expectedX, expectedY;
};

// The step is velocity times elapsed milliseconds, cut toward zero before it is added. From 5,
// -0.07 for 20 ms is -1.4, cut to -1, giving 4; cutting the sum 3.6 would give 3. Elapsed time is
// an unsigned difference: from 0xFFFFFFFA to 6 is 12 ms. A sprite that leaves one side lands on
// the opposite limit, however far it overshot.
TEST_F(MotionTest, PositionStepsTruncateAndWrap) {
  const PositionCase cases[] = {
      {"same tick: no move", 100, 100, 0.06, -0.08, 500, 500, 100, 100},
      {"zero velocity never moves", 100, 100, 0.0, 0.0, 0, 0xFFFFFFFF, 100, 100},
      {"-0.07 for 20 ms moves by -1 (from -1.4)", 100, 100, -0.07, -0.07, 1000, 1020, 99, 99},
      {"+0.06 for 20 ms moves by +1 (from 1.2)", 100, 100, 0.06, 0.06, 1000, 1020, 101, 101},
      {"16 ms at 0.06 truncates to nothing", 100, 100, 0.06, -0.06, 1000, 1016, 100, 100},
      {"16 ms at -0.07 and -0.08 moves by one", 100, 100, -0.07, -0.08, 1000, 1016, 99, 99},
      {"the product is truncated, not the sum", 5, 5, -0.07, -0.07, 1000, 1020, 4, 4},
      {"tick wrap gives the true small difference", 100, 100, 0.05, 0.05, 0xFFFFFFFA, 6, 100, 100},
      {"tick wrap: 12 ms at 0.06 is 0.72", 100, 100, 0.06, 0.06, 0xFFFFFFFA, 6, 100, 100},
      {"tick wrap: 40 ms at 0.05 is 2", 100, 100, 0.05, 0.05, 0xFFFFFFEC, 20, 102, 102},
      {"x 639 stays", 639, 479, 0.0, 0.0, 0, 10, 639, 479},
      {"x 640 wraps to -114, y 480 to -119", 639, 479, 0.01, 0.01, 0, 100, -114, -119},
      {"x -114 and y -119 stay", -114, -119, 0.0, 0.0, 0, 10, -114, -119},
      {"x -115 wraps to 639, y -120 to 479", -114, -119, -0.01, -0.01, 0, 100, 639, 479},
      {"1000 px past the right edge lands on -114", 600, 400, 0.05, 0.05, 0, 20800, -114, -119},
      {"far past the left edge lands on 639", 10, 10, -0.08, -0.08, 0, 100000, 639, 479},
      {"the largest step fits", 0, 0, -0.08, 0.06, 0, 0xFFFFFFFF, 639, -119},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    sprites[0] = MakeSprite(c.x, c.y, c.vx, c.vy, c.lastMoveTick);
    MoveSprites(c.now);
    EXPECT_EQ(sprites[0].x, c.expectedX);
    EXPECT_EQ(sprites[0].y, c.expectedY);
    // The stamp moves on even when the step was cut to nothing, so the fraction is not saved up:
    // 16 ms at 0.06 is 0.96, and calls 16 ms apart never move that sprite.
    EXPECT_EQ(sprites[0].lastMoveTick, c.now) << "set on every call";
  }
}

struct FrameCase {
  const char* name;
  int frame;
  DWORD interval, lastFrameTick, now;
  int expectedFrame;
  DWORD expectedLastFrameTick;
};

// The comparison is strict: with interval 20, a difference of 20 keeps the frame and 21 advances
// it. A long gap still advances one frame, and the stamp becomes the current tick, so missed
// intervals are dropped. Without a change the old stamp must stay, or short calls would keep
// postponing the next frame.
TEST_F(MotionTest, FrameAdvancesOnceMoreThanTheIntervalHasPassed) {
  const FrameCase cases[] = {
      {"exactly the interval: no change", 3, 20, 1000, 1020, 3, 1000},
      {"one ms later: next frame, stamp is now", 3, 20, 1000, 1021, 4, 1021},
      {"ten intervals missed: still one frame", 3, 20, 1000, 1200, 4, 1200},
      {"frame 16 is followed by 0", 16, 20, 1000, 1021, 0, 1021},
      {"the frame test wraps with the tick", 5, 10, 0xFFFFFFFA, 6, 6, 6},
      {"within the interval across the wrap", 5, 20, 0xFFFFFFFA, 6, 5, 0xFFFFFFFA},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite sprite = MakeSprite(300, 200, 0.0, 0.0, c.lastFrameTick);
    sprite.frame = c.frame;
    sprite.frameInterval = c.interval;
    sprite.lastFrameTick = c.lastFrameTick;
    sprites[0] = sprite;
    MoveSprites(c.now);
    EXPECT_EQ(sprites[0].frame, c.expectedFrame);
    EXPECT_EQ(sprites[0].lastFrameTick, c.expectedLastFrameTick);
  }
}

TEST_F(MotionTest, CallsSixteenMillisecondsApartChangeFramesByInterval) {
  // Intervals 10..15 change on every call, 16..31 on every second, 32..47
  // on every third and 48..59 on every fourth.
  for (DWORD interval = 10; interval <= 59; ++interval) {
    SCOPED_TRACE(testing::Message() << "interval " << interval);
    Sprite sprite = MakeSprite(300, 200, 0.0, 0.0, 0);
    sprite.frameInterval = interval;
    sprites[0] = sprite;
    // A change needs more than the interval in steps of 16 ms: interval 15 is passed at 16,
    // interval 16 only at 32, and interval 48 only at 64.
    const int expectedPeriod = interval < 16 ? 1 : interval < 32 ? 2 : interval < 48 ? 3 : 4;
    int changes = 0;
    // 24 calls divide evenly by 1, 2, 3 and 4, so the expected number of changes is exact for each
    // period.
    for (DWORD call = 1; call <= 24; ++call) {
      const int before = sprites[0].frame;
      MoveSprites(call * 16);
      if (sprites[0].frame != before) ++changes;
    }
    EXPECT_EQ(changes, 24 / expectedPeriod);
  }
}

TEST_F(MotionTest, EverySpriteMovesByTheSameTickInTableOrder) {
  pt::SetFramePacing(false);
  // UpdateFrame also composes and shows a frame, so this test needs the window and display that
  // the fixture leaves out.
  HWND window = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
  ASSERT_EQ(SetUpDisplay(window), 1);
  // Velocities run from 0 to 0.06 and the elapsed time is 1000 ms, so record 8 moves from 80 to
  // 90. No record comes near an edge, so wrapping plays no part.
  for (int i = 0; i < kSpriteCount; ++i) sprites[i] = MakeSprite(i * 10, i * 10, 0.01 * (i % 7), 0.0, 1000);
  pt::SetTick(2000);
  pt::SetTickStepPerRead(5);  // a second read would show up as a later stamp
  // Compared as a difference, so frames shown during the set-up do not matter.
  const long long presentedBefore = pt::PresentedFrameCount();
  UpdateFrame();
  for (int i = 0; i < kSpriteCount; ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i);
    EXPECT_EQ(sprites[i].lastMoveTick, 2000u);
    EXPECT_EQ(sprites[i].x, i * 10 + 10 * (i % 7));
  }
  EXPECT_EQ(pt::PresentedFrameCount(), presentedBefore + 1) << "then the frame is composed and shown";
  // The fixture has no TearDown, so the test releases the display it set up.
  ReleaseDisplay();
}

TEST_F(MotionTest, BoundsHoldAfterEveryStep) {
  // Random walks over many steps of random length keep every bound.
  unsigned state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  const double steps[] = {-0.08, -0.05, -0.01, 0.0, 0.02, 0.06};
  for (int i = 0; i < kSpriteCount; ++i) {
    sprites[i] = MakeSprite(static_cast<int>(next() % 640), static_cast<int>(next() % 480), steps[next() % 6],
                            steps[next() % 6], 0);
    sprites[i].frameInterval = 10 + next() % 50;
    sprites[i].frame = static_cast<int>(next() % 17);
  }
  DWORD now = 0;
  for (int call = 0; call < 5000; ++call) {
    // Steps run from 0 to 2999 ms, at most 239 pixels at -0.08. The total stays under 15 million,
    // so the tick does not wrap here; the table cases cover that.
    now += next() % 3000;
    MoveSprites(now);
    for (const Sprite& sprite : sprites) {
      // The lower limits are inclusive, because a sprite wraps to exactly minus its width or
      // height.
      ASSERT_GE(sprite.x, -sprite.width);
      ASSERT_LE(sprite.x, 639);
      ASSERT_GE(sprite.y, -sprite.height);
      ASSERT_LE(sprite.y, 479);
      ASSERT_GE(sprite.frame, 0);
      ASSERT_LT(sprite.frame, sprite.frameCount);
    }
  }
}

}  // namespace
