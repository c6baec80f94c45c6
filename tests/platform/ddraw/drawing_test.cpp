// Drawing and presentation: the colour fill, the keyed fast copy pixel for
// pixel with its exclusive right and bottom edges, the rectangles it refuses,
// and the flip that shows the back buffer through the display palette.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ddraw_test_support.h"

namespace ddraw_test {
namespace {

using namespace platform::testing;

// The sheet's picture: index 0 (the key) in a checkerboard of 3 x 3 blocks,
// the other pixels a value that differs from column to column and row to
// row.
std::uint8_t SheetPixel(int x, int y) {
  // Blocks count by the sum of their column and row, so 0,0 is a key block and 3,0 (1 + 0, odd) is
  // a coloured one. Tests that need a known visible pixel have to start from an odd block.
  if (((x / 3) + (y / 3)) % 2 == 0) return 0;
  // The remainder is 0 to 254 and 1 is added, so a coloured pixel can never come out as the key 0.
  // At 3,0 the value is 1 + 21 = 22.
  return static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 255);
}

// Each test starts with the display up, pacing off and the sheet painted with SheetPixel and keyed
// on index 0. Expected pixels are worked out from SheetPixel again and not read back from the
// sheet, so a fault in painting shows up too.
class Drawing : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    // A failed ASSERT inside a helper only leaves that helper. The wrapper makes SetUp stop as
    // well, so that Paint is not handed a sheet that was never created.
    ASSERT_NO_FATAL_FAILURE(SetUpDisplayAndSheet());
    Paint(sheet, SheetPixel);
    // The key is a range from low to high value; with both ends 0 it holds just index 0.
    DDCOLORKEY black{0, 0};
    ASSERT_EQ(sheet->SetColorKey(DDCKEY_SRCBLT, &black), DD_OK);
  }

  // Fills the back buffer with a background that differs from every sheet
  // pixel's neighbours.
  void FillBackground(DWORD value = 0xC8) {
    // The default 0xC8 is not 0, so a key pixel copied by mistake (0) can be told from one that
    // was skipped (still 0xC8).
    DDBLTFX fx = FillFx(value);
    ASSERT_EQ(backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  }
};

TEST_F(Drawing, TheFillCoversTheWholeSurfaceOrItsRectangle) {
  // 0x1FF cut to 8 bits is 0xFF, which is what every one of the 640 x 480 pixels must then hold.
  FillBackground(0x1FF);  // only the pixel's 8 bits count
  DirectDrawFrame frame = *BackBufferFrame();
  EXPECT_EQ(std::count(frame.indices.begin(), frame.indices.end(), 0xFF), 640 * 480);

  // Right and bottom are exclusive: columns 10 to 29 and rows 20 to 24 are filled, 20 x 5 = 100
  // pixels.
  RECT area{10, 20, 30, 25};
  DDBLTFX fx = FillFx(3);
  ASSERT_EQ(backBuffer->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  frame = *BackBufferFrame();
  // The loop visits the whole surface, so a fill that spills one pixel over an edge fails as
  // surely as one that stops short.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
      ASSERT_EQ(frame.At(x, y), inside ? 3 : 0xFF) << x << "," << y;
    }
}

// The background is filled once, before the loop, and no refused call may change it. A case that
// did draw would therefore also fail the cases after it.
TEST_F(Drawing, TheFillChecksItsEffectsAndRectangle) {
  FillBackground();
  // The two flags say whether the pointer to fx or rect is passed at all, since a null pointer is
  // itself one of the situations tested.
  struct Case {
    std::string name;
    DWORD flags;
    DDBLTFX fx;
    bool withFx;
    RECT rect;
    bool withRect;
    HRESULT expected;
  };
  DDBLTFX shortFx = FillFx(0);
  // The size has to be wrong in every build: 100 is used unless the structure really is 100 bytes
  // long, and then 99.
  shortFx.dwSize = 100 == sizeof(DDBLTFX) ? 99 : 100;
  // The refused fills use colour 0, so any pixel they wrote would lower the count of 0xC8 below.
  // The rectangle ending at 641 is one column too wide for the 640-pixel surface, as 640 would be
  // the last right edge allowed.
  std::vector<Case> cases = {
      {"no effects", DDBLT_COLORFILL, {}, false, {}, false, DDERR_INVALIDPARAMS},
      {"an effects size not its own", DDBLT_COLORFILL, shortFx, true, {}, false, DDERR_INVALIDPARAMS},
      {"a copy instead of a fill", 0, FillFx(0), true, {}, false, DDERR_UNSUPPORTED},
      {"a rectangle past the right edge", DDBLT_COLORFILL, FillFx(0), true, {600, 0, 641, 10}, true, DDERR_INVALIDRECT},
      {"an inverted rectangle", DDBLT_COLORFILL, FillFx(0), true, {20, 0, 10, 10}, true, DDERR_INVALIDRECT},
      {"an empty rectangle", DDBLT_COLORFILL, FillFx(0), true, {10, 0, 10, 10}, true, DDERR_INVALIDRECT},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(backBuffer->Blt(c.withRect ? &c.rect : nullptr, nullptr, nullptr, c.flags, c.withFx ? &c.fx : nullptr),
              c.expected);
    const DirectDrawFrame frame = *BackBufferFrame();
    EXPECT_EQ(std::count(frame.indices.begin(), frame.indices.end(), 0xC8), 640 * 480) << "nothing drawn";
  }
}

// Compares the whole back buffer after each copy, so it catches missing pixels, copied key pixels
// and anything written outside the destination rectangle.
TEST_F(Drawing, TheKeyedCopySkipsTheKeyAndStopsBeforeRightAndBottom) {
  struct Case {
    const char* name;
    DWORD x, y;
    RECT source;
  };
  // The cases reach the limits of the destination: 527 + 113 = 640 and 362 + 118 = 480 end exactly
  // on the edges, and the single pixel lands at 639,479. Its source pixel 3,0 is a coloured one
  // (22), because a key pixel would leave nothing to see.
  for (const Case& c :
       {Case{"a sprite's cell", 100, 100, {114, 119, 227, 237}}, Case{"the top-left cell", 0, 0, {0, 0, 113, 118}},
        Case{"a clipped cell", 0, 400, {590, 0, 683, 79}}, Case{"one pixel", 639, 479, {3, 0, 4, 1}},
        Case{"to the last column and row", 527, 362, {0, 0, 113, 118}}}) {
    SCOPED_TRACE(c.name);
    FillBackground();
    // BltFast takes a non-const rectangle, hence the cast.
    ASSERT_EQ(backBuffer->BltFast(c.x, c.y, sheet, const_cast<RECT*>(&c.source), DDBLTFAST_SRCCOLORKEY), DD_OK);
    const DirectDrawFrame frame = *BackBufferFrame();
    const int w = c.source.right - c.source.left;
    const int h = c.source.bottom - c.source.top;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // Maps a screen pixel back to the sheet. In the first case x 100 gives column 114 and x
        // 212 gives 226; x 213 would give 227, the exclusive right edge, and is outside. The casts
        // keep the subtraction signed, since x and y are DWORDs and would wrap below zero.
        const int sx = c.source.left + x - static_cast<int>(c.x);
        const int sy = c.source.top + y - static_cast<int>(c.y);
        const bool inside = x >= static_cast<int>(c.x) && x < static_cast<int>(c.x) + w && y >= static_cast<int>(c.y) &&
                            y < static_cast<int>(c.y) + h;
        // Three outcomes fold into one value: a coloured sheet pixel inside the rectangle replaces
        // the background, while a key pixel inside and everything outside leave 0xC8.
        const std::uint8_t expected = inside && SheetPixel(sx, sy) != 0 ? SheetPixel(sx, sy) : 0xC8;
        if (frame.At(x, y) != expected) {
          // FAIL returns from the test, so one picture is saved, at the first pixel that differs.
          SaveForInspection(frame, "back-buffer");
          FAIL() << "pixel " << x << "," << y << " is " << int(frame.At(x, y)) << ", not " << int(expected);
        }
      }
  }
}

// A key takes effect only if the surface has one and the call asks for it. Each case lacks at
// least one of the two.
TEST_F(Drawing, CopiesWithoutTheKeyOrWithoutAKeySetTakeEveryPixel) {
  // This surface never gets SetColorKey, unlike the sheet, which SetUp keyed.
  IDirectDrawSurface* unkeyed = MakeSurface(16, 16, DDSCAPS_SYSTEMMEMORY);
  Paint(unkeyed, SheetPixel);
  RECT area{0, 0, 16, 16};
  struct Case {
    const char* name;
    IDirectDrawSurface* source;
    DWORD flags;
  };
  for (const Case& c : {Case{"keyed sheet, no key asked", sheet, DDBLTFAST_NOCOLORKEY},
                        Case{"key asked, none set", unkeyed, DDBLTFAST_SRCCOLORKEY},
                        Case{"no key, with the wait flag", sheet, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT}}) {
    SCOPED_TRACE(c.name);
    FillBackground();
    ASSERT_EQ(backBuffer->BltFast(20, 30, c.source, &area, c.flags), DD_OK);
    const DirectDrawFrame frame = *BackBufferFrame();
    // Zeros are expected here like any other value: SheetPixel(0, 0) is 0, so 20,30 must turn from
    // 0xC8 to 0.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(frame.At(20 + x, 30 + y), SheetPixel(x, y)) << x << "," << y;
  }
}

TEST_F(Drawing, RectanglesThatCoverNoPixelOrLeaveASurfaceAreRefused) {
  // Empty and inverted rectangles come from sprites wholly off screen; they
  // and rectangles outside either surface draw nothing.
  struct Case {
    const char* name;
    DWORD x, y;
    RECT source;
  };
  // A 113 x 118 sprite at x -113 has its left edge clipped to 113, equal to its right edge; at
  // -114 the left edge passes it. The sheet is 684 x 476, so 685 and 477 are one too many, as are
  // 600 + 41 = 641 and 470 + 11 = 481 on the back buffer. With x 0xFFFFFFFF a 32-bit sum x + 10
  // wraps to 9, so a bounds check must not rely on that sum.
  for (const Case& c : {
           Case{"empty: x 639, right clipped to left", 639, 0, {0, 0, 0, 118}},
           Case{"empty: x -113", 0, 0, {113, 0, 113, 118}},
           Case{"inverted: x -114", 0, 0, {114, 0, 113, 118}},
           Case{"inverted: y -119", 0, 0, {0, 119, 113, 118}},
           Case{"source past the sheet's right edge", 0, 0, {600, 0, 685, 10}},
           Case{"source past the sheet's bottom", 0, 0, {0, 400, 10, 477}},
           Case{"source left of the sheet", 0, 0, {-1, 0, 10, 10}},
           Case{"destination past the right edge", 600, 0, {0, 0, 41, 10}},
           Case{"destination past the bottom", 0, 470, {0, 0, 10, 11}},
           Case{"destination far outside", 0xFFFFFFFFu, 0, {0, 0, 10, 10}},
       }) {
    SCOPED_TRACE(c.name);
    FillBackground();
    RECT source = c.source;
    EXPECT_EQ(backBuffer->BltFast(c.x, c.y, sheet, &source, DDBLTFAST_SRCCOLORKEY), DDERR_INVALIDRECT);
    const DirectDrawFrame frame = *BackBufferFrame();
    EXPECT_EQ(std::count(frame.indices.begin(), frame.indices.end(), 0xC8), 640 * 480);
  }
  // A missing source is a bad parameter, whereas a missing rectangle means the whole source: 476
  // rows would fit in 480, but 684 columns do not fit in 640.
  EXPECT_EQ(backBuffer->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_INVALIDPARAMS);
  EXPECT_EQ(backBuffer->BltFast(0, 0, sheet, nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_INVALIDRECT)
      << "the whole sheet is larger than the back buffer";
  RECT area{0, 0, 4, 4};
  EXPECT_EQ(backBuffer->BltFast(0, 0, sheet, &area, DDBLTFAST_DESTCOLORKEY), DDERR_UNSUPPORTED);
}

// Source and destination overlap, shifted by 2 columns and 1 row. The 22 at 3,0 is written over
// the 49 at 5,1, yet 7,2 must still receive that 49; a copy that read its own output would put 22
// there.
TEST_F(Drawing, AKeyedCopyWithinOneSurfaceReadsBeforeItWrites) {
  RECT area{0, 0, 40, 40};
  ASSERT_EQ(sheet->BltFast(2, 1, sheet, &area, DDBLTFAST_SRCCOLORKEY), DD_OK);
  const DirectDrawFrame frame = *SurfaceFrame(sheet);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint8_t source = SheetPixel(x, y);
      // Where the source pixel is the key, the destination keeps its own old value, not the
      // source's.
      ASSERT_EQ(frame.At(x + 2, y + 1), source != 0 ? source : SheetPixel(x + 2, y + 1)) << x << "," << y;
    }
}

TEST_F(Drawing, FlipShowsTheBackBufferThroughTheDisplayPalette) {
  FillBackground(0);
  RECT cell{114, 119, 227, 237};
  ASSERT_EQ(backBuffer->BltFast(100, 100, sheet, &cell, DDBLTFAST_SRCCOLORKEY), DD_OK);
  // Both pages are captured before the flip, because afterwards each surface gives access to the
  // other's page.
  const DirectDrawFrame drawn = *BackBufferFrame();
  const DirectDrawFrame before = *VisibleFrame();
  const std::size_t hostFrames = TestHost().PresentCount();

  ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
  EXPECT_EQ(VisibleFrame()->indices, drawn.indices) << "the back buffer's page is on screen";
  EXPECT_EQ(BackBufferFrame()->indices, before.indices) << "and the old visible page is behind it";
  ASSERT_EQ(TestHost().PresentCount(), hostFrames + 1);
  const auto& shown = TestHost().Frames().back();
  EXPECT_EQ(shown.width, 640);
  EXPECT_EQ(shown.height, 480);
  EXPECT_EQ(shown.indices, drawn.indices);
  const auto colours = DistinctColours();
  // The comparison covers all four bytes of each of the 256 entries, flags included.
  EXPECT_EQ(std::memcmp(shown.palette.data(), colours.data(), sizeof colours), 0);
  EXPECT_EQ(LastPresentedFrame()->indices, drawn.indices);
  // Destination 101,103 is 1 right and 3 down from 100,100, so it comes from the sheet at 115,122,
  // the same distance from the cell's corner 114,119.
  EXPECT_EQ(LastPresentedFrame()->ColourAt(101, 103).peRed, colours[SheetPixel(115, 122)].peRed);

  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(TestHost().Frames().back().indices, before.indices) << "two flips bring the first page back";
}

// SetUp leaves pacing off, so the test switches it itself. The count of waits is read anew for
// each setting and must rise by one with pacing on and stay put with it off.
TEST_F(Drawing, AFlipWaitsForTheRefreshWhilePacingIsOn) {
  for (bool pacing : {true, false}) {
    SCOPED_TRACE(pacing ? "pacing on" : "pacing off");
    SetFramePacing(pacing);
    const std::size_t waits = TestHost().RefreshWaits();
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(TestHost().RefreshWaits(), waits + (pacing ? 1 : 0));
  }
}

// The refusals come first, and the one accepted flip last, so they all meet the chain as it was
// set up. The sheet fails in both roles: it cannot flip and cannot be named as the page to show.
TEST_F(Drawing, OnlyTheVisiblePageFlips) {
  EXPECT_EQ(backBuffer->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
  EXPECT_EQ(sheet->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
  EXPECT_EQ(primary->Flip(sheet, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(primary->Flip(nullptr, 0x80000000u), DDERR_INVALIDPARAMS);
  EXPECT_EQ(primary->Flip(backBuffer, 0), DD_OK) << "the back buffer may be named";
}

TEST_F(Drawing, AFrameLikeTheSaversComesOutAsComposedByHand) {
  // Fill, thirty keyed copies at random places and cells, flip: the shown
  // frame equals the same composition done pixel by pixel here.
  std::mt19937 random(2024);
  std::vector<std::uint8_t> expected(640 * 480, 0);
  FillBackground(0);
  for (int sprite = 0; sprite < 30; ++sprite) {
    // Frames 0 to 16 lie six to a row in cells 114 x 119 apart, of which 113 x 118 are copied.
    // Frame 8 is column 2 of row 1, giving the rectangle 228,119 to 341,237.
    const int frame = static_cast<int>(random() % 17);
    RECT source{114 * (frame % 6), 119 * (frame / 6), 114 * (frame % 6) + 113, 119 * (frame / 6) + 118};
    // The remainder keeps sprites wholly on screen: x is at most 526, and 526 + 113 = 639. A
    // larger x would have BltFast refuse the copy.
    const DWORD x = random() % (640 - 113);
    const DWORD y = random() % (480 - 118);
    ASSERT_EQ(backBuffer->BltFast(x, y, sheet, &source, DDBLTFAST_SRCCOLORKEY), DD_OK);
    for (int j = 0; j < 118; ++j)
      for (int i = 0; i < 113; ++i) {
        const std::uint8_t p = SheetPixel(source.left + i, source.top + j);
        // Sprites may overlap; later ones cover earlier ones in both compositions because both
        // follow the same loop.
        if (p != 0) expected[(y + j) * 640 + x + i] = p;
      }
  }
  ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
  const DirectDrawFrame shown = *LastPresentedFrame();
  if (shown.indices != expected) {
    SaveForInspection(shown, "shown");
    FAIL() << "the presented frame differs from the hand-made composition";
  }
}

}  // namespace
}  // namespace ddraw_test
