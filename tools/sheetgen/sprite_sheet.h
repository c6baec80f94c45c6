#pragma once

#include <cstdint>
#include <vector>

#include "colour_table.h"

// The whole sprite sheet as colour indices, built from nothing but this
// program's own code: the same bytes on every run and every machine.

namespace sheetgen {

struct SpriteSheet {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height indices, top row first
  ColourTable colours{};
};

// Angle of the turn drawn in a cell: cells 0..16 are 17 even steps of one
// whole turn, so the last flows into the first; cells 17..19 go on with the
// same turn and repeat cells 0..2.
double CellTurnAngle(int cell);

// Draws the 20 disc cells and leaves everything else index 0.
SpriteSheet BuildSpriteSheet();

}  // namespace sheetgen
