/*
 * Turns the indexed sheet into RGB pictures by looking each index up in the sheet's colours and
 * enlarging by whole-number pixel repetition.
 */
#include "preview.h"

#include "sheet_layout.h"

namespace sheetgen {
namespace {

// atX is in output pixels, already scaled, and the image must already be sized to take the cell.
// scale must be at least 1, as it divides; at scale 2, output columns 0 and 1 both read source
// column 0 of the cell.
void CopyCell(const SpriteSheet& sheet, int cell, Rgb background, int scale, RgbImage& image, int atX) {
  for (int y = 0; y < kCellHeight * scale; ++y) {
    for (int x = 0; x < kCellWidth * scale; ++x) {
      const int sx = CellLeft(cell) + x / scale;
      const int sy = CellTop(cell) + y / scale;
      const std::uint8_t index = sheet.pixels[static_cast<std::size_t>(sy) * sheet.width + sx];
      image.pixels[static_cast<std::size_t>(y) * image.width + atX + x] =
          index == 0 ? background : sheet.colours[index];
    }
  }
}

}  // namespace

RgbImage ContactSheet(const SpriteSheet& sheet, Rgb background, int scale) {
  RgbImage image{sheet.width * scale, sheet.height * scale, {}};
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t index = sheet.pixels[static_cast<std::size_t>(y / scale) * sheet.width + x / scale];
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = index == 0 ? background : sheet.colours[index];
    }
  }
  return image;
}

RgbImage AnimationStrip(const SpriteSheet& sheet, Rgb background, int scale) {
  constexpr int kShown = kLoopFrames + 1;
  RgbImage image{kShown * kCellWidth * scale, kCellHeight * scale, {}};
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int i = 0; i < kShown; ++i) {
    // i = 17 wraps to cell 0, closing the loop; at scale 2 that copy starts at x = 3876.
    CopyCell(sheet, i % kLoopFrames, background, scale, image, i * kCellWidth * scale);
  }
  return image;
}

}  // namespace sheetgen
