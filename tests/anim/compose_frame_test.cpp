// Frame composition on the layer's DirectDraw: the clip arithmetic as pixels,
// draw order, and the retry and restore rules for each stage.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "anim/compose_frame.h"
#include "anim/sprite_table.h"
#include "display/display_state.h"
#include "platform_testing.h"
#include "shell/shell.h"
#include "support/saver_state.h"
#include "support/test_sheet.h"

namespace saver_test {
namespace {

namespace pt = platform::testing;

// Far enough off screen that the rectangle comes out inverted: draws nothing.
constexpr int kHiddenX = -114;
// Paired with kHiddenX: at frame 0 a y of -119 gives a top of 119 and a bottom of 118, so the
// rectangle is inverted vertically as well.
constexpr int kHiddenY = -119;

// Runs against a real saver window and display set-up, but fills the sprite table itself instead
// of calling InitSprites, so each test knows what is on screen. If an assertion in SetUp fails,
// the test body is skipped and TearDown still runs.
class ComposeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    pt::SetProgramResources({{"QUORVALIN", TestSheetResource()}});
    window_ = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(SetUpDisplay(window_), 1);
    // All records are parked off screen, so a test places just the sprites it looks at. A parked
    // sprite still costs one BltFast call, which is why the tests count 30 copies whatever is
    // visible.
    for (Sprite& sprite : sprites) sprite = SpriteAt(kHiddenX, kHiddenY, 0);
    // Drops the calls made by the set-up, so the counts in a test start from zero.
    pt::ClearDirectDrawCalls();
  }

  void TearDown() override { ReleaseDisplay(); }

  using Frame = std::vector<std::uint8_t>;  // 640 x 480 indices

  // Index 0 is both the clear colour and the sheet's keyed index.
  static Frame BlankFrame() { return Frame(kScreenWidth * kScreenHeight, 0); }

  // The frame a keyed copy of the sheet's rectangle (right and bottom
  // exclusive) to the point leaves over `frame`.
  static void CopyExpected(Frame& frame, RECT source, int x, int y) {
    for (int row = source.top; row < source.bottom; ++row)
      for (int column = source.left; column < source.right; ++column) {
        const std::uint8_t index = TestSheetIndex(column, row);
        // The rectangle's top-left corner lands on (x, y): with source {50, 0, 113, 118} and point
        // (0, 0), sheet column 50 goes to frame column 0. Nothing is clipped here, so the caller
        // must pass a rectangle that is already clipped to the screen. Skipping index 0 is what
        // keeps earlier pixels visible through keyed areas.
        if (index != 0) frame[(y + row - source.top) * kScreenWidth + x + column - source.left] = index;
      }
  }

  static Frame ShownFrame() {
    // An EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
    // With no visible frame the result is empty, and the size check in ExpectFramesEqual then
    // fails.
    auto shown = pt::VisibleFrame();
    EXPECT_TRUE(shown.has_value());
    return shown ? shown->indices : Frame{};
  }

  // Reports at most five differing pixels and then writes the actual frame as a picture. The size
  // assertion leaves only this helper, not the test that called it.
  static void ExpectFramesEqual(const Frame& actual, const Frame& expected, const std::string& name) {
    ASSERT_EQ(actual.size(), expected.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < actual.size() && mismatches < 5; ++i)
      if (actual[i] != expected[i]) {
        // The index is turned back into a point by the row width: i = 1290 is pixel (10, 2).
        ++mismatches;
        ADD_FAILURE() << name << ": pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << ") is "
                      << int(actual[i]) << ", expected " << int(expected[i]);
      }
    if (mismatches) {
      pt::DirectDrawFrame frame;
      frame.width = kScreenWidth;
      frame.height = kScreenHeight;
      frame.indices = actual;
      // The frame holds palette indices only, so the picture takes its colours from the palette
      // the display has at this moment.
      frame.palette = pt::DisplayPaletteNow();
      // The number in the file name is the count of reported pixels, 1 to 5, not a case or frame
      // number.
      const std::string path = ::testing::TempDir() + "compose_" + std::to_string(mismatches) + "_actual.ppm";
      pt::WriteFramePpm(frame, path);
      ADD_FAILURE() << "actual frame written to " << path;
    }
  }

  HWND window_ = nullptr;
};

// One sprite position with the copy it must lead to. The destination differs from the position
// only where the sprite starts left of or above the screen: there it becomes 0 and the source edge
// moves in by the same amount.
struct ClipCase {
  const char* name;
  int x, y, frame;
  RECT source;  // as passed to BltFast
  LONG destX, destY;
};

TEST_F(ComposeFrameTest, EachSpriteIsClippedByItsOwnArithmetic) {
  // Cells are 114 by 119 apart, six to a row, and a copy takes 113 by 118 of them. Frame 11 is
  // column 5, row 1, so it starts at (570, 119). At (600, 450) only 639 - 600 = 39 columns and 479
  // - 450 = 29 rows remain, giving right 609 and bottom 148. Frame 5 at x -20 starts at 570 + 20 =
  // 590 and is drawn at 0.
  const ClipCase cases[] = {
      {"inside, frame 7", 100, 100, 7, {114, 119, 227, 237}, 100, 100},
      {"top-left corner", 0, 0, 0, {0, 0, 113, 118}, 0, 0},
      {"past the left edge", -50, 0, 0, {50, 0, 113, 118}, 0, 0},
      {"past the right edge", 600, 0, 0, {0, 0, 39, 118}, 600, 0},
      {"x 525 is not clipped", 525, 0, 0, {0, 0, 113, 118}, 525, 0},
      {"x 526 is clipped by 0", 526, 0, 0, {0, 0, 113, 118}, 526, 0},
      {"x 639: empty", 639, 0, 0, {0, 0, 0, 118}, 639, 0},
      {"x -113: empty", -113, 0, 0, {113, 0, 113, 118}, 0, 0},
      {"x -114: inverted", -114, 0, 0, {114, 0, 113, 118}, 0, 0},
      {"y 479: empty", 0, 479, 0, {0, 0, 113, 0}, 0, 479},
      {"y -118: empty", 0, -118, 0, {0, 118, 113, 118}, 0, 0},
      {"y -119: inverted", 0, -119, 0, {0, 119, 113, 118}, 0, 0},
      {"past the top, frame 16", 200, -30, 16, {456, 268, 569, 356}, 200, 0},
      {"left and bottom, frame 5", -20, 400, 5, {590, 0, 683, 79}, 0, 400},
      {"bottom-right corner, frame 11", 600, 450, 11, {570, 119, 609, 148}, 600, 450},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    sprites[0] = SpriteAt(c.x, c.y, c.frame);
    pt::ClearDirectDrawCalls();
    ComposeFrame();

    const auto copies = pt::DirectDrawCalls("BltFast");
    // Empty and inverted rectangles are passed on as well, so the count stays at 30. Copies follow
    // table order, which makes copies[0] the sprite under test.
    ASSERT_EQ(copies.size(), 30u);
    EXPECT_EQ(copies[0].x, c.destX);
    EXPECT_EQ(copies[0].y, c.destY);
    ASSERT_TRUE(copies[0].hasRect);
    EXPECT_EQ(copies[0].rect.left, c.source.left);
    EXPECT_EQ(copies[0].rect.top, c.source.top);
    EXPECT_EQ(copies[0].rect.right, c.source.right);
    EXPECT_EQ(copies[0].rect.bottom, c.source.bottom);
    EXPECT_EQ(copies[0].flags, static_cast<DWORD>(DDBLTFAST_SRCCOLORKEY));
    EXPECT_EQ(copies[0].source, pt::SurfaceIdOf(displayState.spriteSheet));

    Frame expected = BlankFrame();
    // An empty or inverted rectangle must leave the cleared frame untouched, so the expected frame
    // stays blank.
    if (c.source.right > c.source.left && c.source.bottom > c.source.top)
      CopyExpected(expected, c.source, c.destX, c.destY);
    ExpectFramesEqual(ShownFrame(), expected, c.name);
    // Clipping has to work on copies of the coordinates. Writing the clipped values back would pin
    // a sprite at 0 while it is still sliding in from the left or top.
    EXPECT_EQ(sprites[0].x, c.x) << "the stored position is not changed";
    EXPECT_EQ(sprites[0].y, c.y);
  }
}

// No call of a frame asks DirectDraw to wait: a busy surface is asked again
// by the saver itself.
TEST_F(ComposeFrameTest, EveryCallPassesItsFlagsAloneWithoutAWaitFlag) {
  ComposeFrame();
  // The flags are compared for equality, not by testing a bit, so an added DDBLT_WAIT,
  // DDBLTFAST_WAIT or DDFLIP_WAIT fails the test. The last column names the surface the method is
  // called on: the flip goes to the primary, the drawing to the back buffer.
  const struct {
    const char* stage;
    const char* method;
    std::size_t calls;
    DWORD flags;
    IDirectDrawSurface* on;
  } stages[] = {
      {"the clear", "Blt", 1, DDBLT_COLORFILL, displayState.backBuffer},
      {"each sprite", "BltFast", 30, DDBLTFAST_SRCCOLORKEY, displayState.backBuffer},
      {"the flip", "Flip", 1, 0, displayState.primary},
  };
  for (const auto& stage : stages) {
    SCOPED_TRACE(stage.stage);
    const auto calls = pt::DirectDrawCalls(stage.method);
    ASSERT_EQ(calls.size(), stage.calls);
    for (const auto& call : calls) {
      EXPECT_EQ(call.flags, stage.flags);
      EXPECT_EQ(call.surface, pt::SurfaceIdOf(stage.on));
    }
  }
  // The loop has already asserted that there is exactly one Blt, so the first element exists.
  const auto clear = pt::DirectDrawCalls("Blt")[0];
  EXPECT_FALSE(clear.hasRect) << "the whole back buffer";
  EXPECT_EQ(clear.value, 0u) << "filled with index 0";
}

// The two sprites overlap in columns 150 to 212 and rows 130 to 217. There sprite 4 wins, except
// at its keyed pixels, where sprite 3 shows through. The expected frame is therefore built in
// table order too.
TEST_F(ComposeFrameTest, LaterSpritesCoverEarlierOnesExceptWhereKeyed) {
  sprites[3] = SpriteAt(100, 100, 0);
  sprites[4] = SpriteAt(150, 130, 9);
  ComposeFrame();
  Frame expected = BlankFrame();
  CopyExpected(expected, {0, 0, 113, 118}, 100, 100);
  CopyExpected(expected, {342, 119, 455, 237}, 150, 130);
  ExpectFramesEqual(ShownFrame(), expected, "overlap");
}

// The right and bottom limits are 639 and 479, both exclusive: a sprite at x 600 gets 39 columns
// and ends at column 638. Column 639 and row 479 keep the cleared index 0.
TEST_F(ComposeFrameTest, TheLastColumnAndRowAreNeverDrawn) {
  // A constant seed repeats the same positions on every run, so a failure can be reproduced.
  unsigned state = 7;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int frame = 0; frame < 20; ++frame) {
    // Covers x from -114 to 639, y from -119 to 479 and frames 0 to 16. The cast comes before the
    // subtraction because an unsigned 0 - 114 would wrap to a huge value.
    for (Sprite& sprite : sprites)
      sprite = SpriteAt(static_cast<int>(next() % 754) - 114, static_cast<int>(next() % 599) - 119,
                        static_cast<int>(next() % 17));
    ComposeFrame();
    const Frame shown = ShownFrame();
    for (int y = 0; y < kScreenHeight; ++y) ASSERT_EQ(shown[y * kScreenWidth + 639], 0) << "row " << y;
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(shown[479 * kScreenWidth + x], 0) << "column " << x;
  }
}

TEST_F(ComposeFrameTest, TheFrameIsShownThroughTheSheetsColours) {
  sprites[0] = SpriteAt(10, 10, 0);
  ComposeFrame();
  auto presented = pt::LastPresentedFrame();
  ASSERT_TRUE(presented.has_value());
  // All 256 entries are checked, including those that no visible pixel uses.
  for (int i = 0; i < 256; ++i) {
    std::uint8_t r, g, b;
    TestSheetColour(i, r, g, b);
    SCOPED_TRACE(i);
    EXPECT_EQ(presented->palette[i].peRed, r);
    EXPECT_EQ(presented->palette[i].peGreen, g);
    EXPECT_EQ(presented->palette[i].peBlue, b);
  }
}

// --- Retry and restore ------------------------------------------------------

struct CallCounts {
  std::size_t blt, bltFast, flip, restore;
};

// The order of the values must match the fields of CallCounts: clears, copies, flips, restores.
CallCounts CountCalls() {
  return {pt::DirectDrawCalls("Blt").size(), pt::DirectDrawCalls("BltFast").size(),
          pt::DirectDrawCalls("Flip").size(), pt::DirectDrawCalls("Restore").size()};
}

// A fault lets `skip` calls of the method through, then answers the next `count` calls with
// `result`. With skip 5 the first failing copy is the sixth, which belongs to sprite 5.
struct FaultCase {
  const char* name;
  const char* method;
  HRESULT result;
  int count;
  int skip;
  const char* restoreFails;  // nullptr: restores succeed
  CallCounts expected;       // restore counts every Restore call, reloads included
};

// Busy repeats the same call: three busy clears make 4 Blt calls. A clear that is lost or fails
// ends the turn with no copies and no flip, even when the restore succeeds. A lost copy goes on to
// the next sprite after a good restore, but a failed restore ends the turn after 6 copies without
// a flip. Other copy errors skip one sprite. A flip is repeated only while busy.
TEST_F(ComposeFrameTest, EachStageActsOnItsResultByTheTable) {
  // A successful RestoreSurfaces restores the primary and the sheet, and the
  // reload restores the sheet once more before copying into it.
  const FaultCase cases[] = {
      {"clear busy three times", "Blt", DDERR_WASSTILLDRAWING, 3, 0, nullptr, {4, 30, 1, 0}},
      {"clear lost, restore succeeds", "Blt", DDERR_SURFACELOST, 1, 0, nullptr, {1, 0, 0, 3}},
      {"clear lost, restore fails", "Blt", DDERR_SURFACELOST, 1, 0, "Restore", {1, 0, 0, 1}},
      {"clear fails otherwise", "Blt", E_FAIL, 1, 0, nullptr, {1, 0, 0, 0}},
      {"sprite 5 busy twice", "BltFast", DDERR_WASSTILLDRAWING, 2, 5, nullptr, {1, 32, 1, 0}},
      {"sprite 5 lost, restore succeeds", "BltFast", DDERR_SURFACELOST, 1, 5, nullptr, {1, 30, 1, 3}},
      {"sprite 5 lost, restore fails", "BltFast", DDERR_SURFACELOST, 1, 5, "Restore", {1, 6, 0, 1}},
      {"sprite 3 fails otherwise", "BltFast", DDERR_INVALIDRECT, 1, 3, nullptr, {1, 30, 1, 0}},
      {"flip busy", "Flip", DDERR_WASSTILLDRAWING, 2, 0, nullptr, {1, 30, 3, 0}},
      {"flip lost", "Flip", DDERR_SURFACELOST, 1, 0, nullptr, {1, 30, 1, 3}},
      {"flip lost, restore fails", "Flip", DDERR_SURFACELOST, 1, 0, "Restore", {1, 30, 1, 1}},
      {"flip fails otherwise", "Flip", E_FAIL, 1, 0, nullptr, {1, 30, 1, 0}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one display, so faults and recorded calls of the previous case are cleared
    // before new faults are set.
    pt::ClearDirectDrawFaults();
    pt::ClearDirectDrawCalls();
    pt::AnswerDirectDrawCall(c.method, c.result, c.count, c.skip);
    // One failing answer is enough: the first failed Restore stops the restoring, which is why
    // these cases expect a restore count of 1.
    if (c.restoreFails) pt::AnswerDirectDrawCall(c.restoreFails, DDERR_WRONGMODE, 1);
    ComposeFrame();
    const CallCounts counts = CountCalls();
    EXPECT_EQ(counts.blt, c.expected.blt);
    EXPECT_EQ(counts.bltFast, c.expected.bltFast);
    EXPECT_EQ(counts.flip, c.expected.flip);
    EXPECT_EQ(counts.restore, c.expected.restore);

    // The next turn composes normally.
    pt::ClearDirectDrawFaults();
    // Without this the counts of the faulty turn would be added to those of the next one.
    pt::ClearDirectDrawCalls();
    ComposeFrame();
    const CallCounts next = CountCalls();
    EXPECT_EQ(next.blt, 1u);
    EXPECT_EQ(next.bltFast, 30u);
    EXPECT_EQ(next.flip, 1u);
  }
}

TEST_F(ComposeFrameTest, ABusyCopyIsRepeatedWithTheSamePointAndRectangle) {
  sprites[5] = SpriteAt(-20, 400, 5);
  pt::AnswerDirectDrawCall("BltFast", DDERR_WASSTILLDRAWING, 3, 5);
  ComposeFrame();
  const auto copies = pt::DirectDrawCalls("BltFast");
  // 30 sprites plus three repeats. Copies 5 to 7 are the busy answers and copy 8 is the one that
  // succeeds, all for sprite 5.
  ASSERT_EQ(copies.size(), 33u);
  for (int attempt = 5; attempt <= 8; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(copies[attempt].x, 0);
    EXPECT_EQ(copies[attempt].y, 400);
    EXPECT_EQ(copies[attempt].rect.left, 590);
    EXPECT_EQ(copies[attempt].rect.bottom, 79);
  }
}

TEST_F(ComposeFrameTest, AFailedCopySkipsOnlyThatSprite) {
  sprites[2] = SpriteAt(10, 10, 0);
  sprites[3] = SpriteAt(300, 200, 1);
  sprites[4] = SpriteAt(400, 300, 2);
  // Skipping three copies puts the failure on sprite 3. Sprites 2 and 4 stand on either side of
  // it, to show that the frame goes on and is still flipped.
  pt::AnswerDirectDrawCall("BltFast", E_FAIL, 1, 3);
  ComposeFrame();
  Frame expected = BlankFrame();
  CopyExpected(expected, {0, 0, 113, 118}, 10, 10);
  CopyExpected(expected, {228, 0, 341, 118}, 400, 300);
  ExpectFramesEqual(ShownFrame(), expected, "sprite 3 skipped");
}

TEST_F(ComposeFrameTest, AfterARestoreMidFrameTheRemainingSpritesGoOverWhatIsThere) {
  // Sprite 5's copy reports the loss; the restore brings the surfaces back
  // and the frame goes on from sprite 6 without a second clear.
  sprites[4] = SpriteAt(10, 10, 0);
  sprites[6] = SpriteAt(300, 200, 1);
  pt::AnswerDirectDrawCall("BltFast", DDERR_SURFACELOST, 1, 5);
  ComposeFrame();
  EXPECT_EQ(pt::DirectDrawCalls("Blt").size(), 1u);
  // Only the area of sprite 6 is compared. What the surfaces hold elsewhere after the loss, sprite
  // 4 included, is left open.
  const Frame shown = ShownFrame();
  Frame sprite6Only = BlankFrame();
  CopyExpected(sprite6Only, {114, 0, 227, 118}, 300, 200);
  for (int y = 200; y < 318; ++y)
    for (int x = 300; x < 413; ++x) {
      const std::uint8_t index = sprite6Only[y * kScreenWidth + x];
      // Keyed pixels of sprite 6 show whatever lies beneath, so they are not compared.
      if (index != 0) {
        ASSERT_EQ(shown[y * kScreenWidth + x], index) << x << ", " << y;
      }
    }
}

}  // namespace
}  // namespace saver_test
