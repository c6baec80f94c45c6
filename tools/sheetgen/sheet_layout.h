#pragma once

// Geometry of the sprite sheet the saver cuts its frames from. The saver has
// its own copy of the grid constants; these are the generator's.

namespace sheetgen {

inline constexpr int kCellWidth = 114;
inline constexpr int kCellHeight = 119;
inline constexpr int kCellsPerRow = 6;
inline constexpr int kCellRows = 4;
inline constexpr int kSheetWidth = kCellWidth * kCellsPerRow;   // 684
inline constexpr int kSheetHeight = kCellHeight * kCellRows;    // 476
inline constexpr int kDrawnCells = 20;    // cells 0..19 hold the disc
inline constexpr int kLoopFrames = 17;    // cells 0..16 are one whole turn

// The saver copies only the top-left kShownWidth x kShownHeight pixels of a
// cell, so the drawing is centred in that part and the last column and row
// stay background.
inline constexpr int kShownWidth = kCellWidth - 1;
inline constexpr int kShownHeight = kCellHeight - 1;

inline int CellLeft(int cell) { return kCellWidth * (cell % kCellsPerRow); }
inline int CellTop(int cell) { return kCellHeight * (cell / kCellsPerRow); }

}  // namespace sheetgen
