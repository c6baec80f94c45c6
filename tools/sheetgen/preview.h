#pragma once

#include "png_file.h"
#include "sprite_sheet.h"

// Pictures of the sheet for people to look at; the saver never sees them.

namespace sheetgen {

// The whole sheet through its colour table, each pixel `scale` times larger;
// index 0 is painted `background` so the drawing's outline can be checked.
RgbImage ContactSheet(const SpriteSheet& sheet, Rgb background, int scale);

// Frames 0..16 and frame 0 again side by side, in the order the saver shows
// them: the seam between the last frame and the first can be judged.
RgbImage AnimationStrip(const SpriteSheet& sheet, Rgb background, int scale);

}  // namespace sheetgen
