#pragma once

#include <vector>

#include "colour_table.h"

// Draws the disc at one angle of its turn by casting parallel rays through a
// grid of subsamples in every pixel of the part of a cell the saver shows.

namespace sheetgen {

// One frame before it is reduced to the colour table.
struct DiscPicture {
  // kShownWidth x kShownHeight pixels, rows from the top: the mean colour of
  // each pixel's subsamples, background ones counted as black.
  std::vector<Colour> colour;
  // Nonzero where at least one subsample met the disc.
  std::vector<unsigned char> covered;
};

// turnAngle in radians about the horizontal axis through the disc's centre:
// 0 shows the gold face straight on, pi the enamel face; as the angle grows
// from 0 the top edge tips towards the viewer.
DiscPicture RenderDisc(double turnAngle);

}  // namespace sheetgen
