/*
 * Builds the indexed sheet cell by cell: each cell's angle is rendered to a picture, whose covered
 * pixels are mapped to the nearest table colour and written in place.
 */
#include "sprite_sheet.h"

#include "det_math.h"
#include "disc_renderer.h"
#include "sheet_layout.h"

namespace sheetgen {
namespace {

void PaintCell(SpriteSheet& sheet, int cell, const DiscPicture& picture) {
  const int left = CellLeft(cell);
  const int top = CellTop(cell);
  for (int row = 0; row < kShownHeight; ++row) {
    for (int column = 0; column < kShownWidth; ++column) {
      const int at = row * kShownWidth + column;
      // Uncovered pixels keep the 0 set by BuildSpriteSheet; a covered one gets a nonzero index
      // even if black.
      if (!picture.covered[at]) continue;
      sheet.pixels[(top + row) * sheet.width + left + column] =
          NearestDrawingIndex(sheet.colours, Rounded(picture.colour[at]));
    }
  }
}

}  // namespace

double CellTurnAngle(int cell) {
  // Whole steps keep cell 17 exactly cell 0 rather than 2 pi with rounding.
  return 2.0 * kPi * (cell % kLoopFrames) / kLoopFrames;
}

SpriteSheet BuildSpriteSheet() {
  SpriteSheet sheet;
  sheet.width = kSheetWidth;
  sheet.height = kSheetHeight;
  // Pixels and colours must be in place before PaintCell, which writes into one and searches the
  // other.
  sheet.pixels.assign(static_cast<std::size_t>(kSheetWidth) * kSheetHeight, 0);
  sheet.colours = SheetColourTable();
  for (int cell = 0; cell < kDrawnCells; ++cell) {
    PaintCell(sheet, cell, RenderDisc(CellTurnAngle(cell)));
  }
  return sheet;
}

}  // namespace sheetgen
