#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "sheet_file.h"

namespace {

using sheet_test::StoredSheet;

constexpr int kCellWidth = 114;
constexpr int kCellHeight = 119;
constexpr int kCells = 24;
constexpr int kDrawnCells = 20;
// The saver shows only the top-left 113 x 118 pixels of a cell.
constexpr int kShownWidth = kCellWidth - 1;
constexpr int kShownHeight = kCellHeight - 1;
// Drawings keep at least this many background pixels to the shown edges.
constexpr int kMargin = 2;

int CellLeft(int cell) { return kCellWidth * (cell % 6); }
int CellTop(int cell) { return kCellHeight * (cell / 6); }

class SheetPicture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sheet_.Complete()) << "cannot read " << QUORVALIN_COMMITTED_SHEET; }
  std::uint8_t CellPixel(int cell, int x, int y) const { return sheet_.Pixel(CellLeft(cell) + x, CellTop(cell) + y); }
  StoredSheet sheet_ = sheet_test::CommittedSheet();
};

TEST_F(SheetPicture, BackgroundIsIndexZeroAroundAndAfterTheDrawings) {
  EXPECT_EQ(sheet_.Pixel(0, 0), 0) << "top-left pixel of the picture";
  for (int cell = 0; cell < kCells; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    int stray = 0;
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const bool inDrawingArea = cell < kDrawnCells && x >= kMargin && x < kShownWidth - kMargin &&
                                   y >= kMargin && y < kShownHeight - kMargin;
        if (!inDrawingArea && CellPixel(cell, x, y) != 0) ++stray;
      }
    }
    EXPECT_EQ(stray, 0) << "pixels other than index 0 outside the drawing area";
  }
}

TEST_F(SheetPicture, EveryDrawnCellHoldsADiscCentredInTheShownPart) {
  for (int cell = 0; cell < kDrawnCells; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    int drawn = 0, left = kCellWidth, right = -1, top = kCellHeight, bottom = -1;
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        if (CellPixel(cell, x, y) == 0) continue;
        ++drawn;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // Even edge-on the disc is a band about 100 x 15 pixels.
    EXPECT_GT(drawn, 1000);
    // The disc is as wide as it is in every frame, and centred both ways.
    EXPECT_GE(right - left + 1, 95);
    EXPECT_NEAR((left + right + 1) / 2.0, kShownWidth / 2.0, 1.0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, kShownHeight / 2.0, 1.0);
  }
}

TEST_F(SheetPicture, CellsAfterTheLoopContinueTheSameTurn) {
  // Cells 0..16 are one whole turn in 17 steps, so steps 17..19 land on the
  // drawings of steps 0..2: the loop from frame 16 back to 0 has no seam.
  for (int cell = 17; cell < kDrawnCells; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    int different = 0;
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < kCellWidth; ++x) different += CellPixel(cell, x, y) != CellPixel(cell - 17, x, y);
    EXPECT_EQ(different, 0);
  }
}

TEST_F(SheetPicture, ColoursMatchBackOnlyToTheirOwnIndex) {
  // The saver copies the sheet by colour and keys on black: a used colour
  // that appears twice in the table, or black anywhere but index 0, would
  // make pixels change index or turn transparent.
  std::set<int> used;
  for (int y = 0; y < StoredSheet::kHeight; ++y)
    for (int x = 0; x < StoredSheet::kWidth; ++x) used.insert(sheet_.Pixel(x, y));
  for (int i = 1; i < 256; ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    EXPECT_FALSE(sheet_.Colour(i) == (sheet_test::TableColour{0, 0, 0}));
  }
  for (int i : used) {
    for (int j = 0; j < 256; ++j) {
      if (j == i) continue;
      SCOPED_TRACE("used colour " + std::to_string(i) + " against " + std::to_string(j));
      EXPECT_FALSE(sheet_.Colour(i) == sheet_.Colour(j));
    }
  }
}

}  // namespace
