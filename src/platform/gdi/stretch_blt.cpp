// StretchBlt: a rectangle of one DC onto a rectangle of another, by colour.
//
// Scaling is nearest-neighbour: destination column i of the rectangle takes
// source column xSrc + i * wSrc / wDest (rows alike), so equal sizes copy
// pixel for pixel. Destination pixels outside the destination are skipped,
// and so are those whose source pixel lies outside the source. Sizes of 0
// copy nothing; negative sizes (mirroring) are refused.
#include "gdi/color_translation.h"
#include "gdi/dc_pixels.h"

#include <algorithm>
#include <vector>

namespace {

// For each visible destination offset in [first, first + count), the source
// coordinate it reads, or -1 when that lies outside the source.
std::vector<int> SourceCoordinates(std::int64_t first, std::int64_t count, std::int64_t destSize,
                                   std::int64_t sourceOrigin, std::int64_t sourceSize, std::int64_t sourceLimit) {
  std::vector<int> coordinates(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t s = sourceOrigin + (first + i) * sourceSize / destSize;
    coordinates[static_cast<std::size_t>(i)] = (s >= 0 && s < sourceLimit) ? static_cast<int>(s) : -1;
  }
  return coordinates;
}

}  // namespace

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                       int ySrc, int wSrc, int hSrc, DWORD rop) {
  if (rop != SRCCOPY) return FALSE;
  auto destination = platform::gdi::PixelsOfDc(hdcDest);
  auto source = platform::gdi::PixelsOfDc(hdcSrc);
  if (!destination || !source) return FALSE;
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return FALSE;
  if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;

  // The part of the destination rectangle that lies on the destination.
  const std::int64_t firstColumn = std::max<std::int64_t>(0, -std::int64_t{xDest});
  const std::int64_t endColumn = std::min<std::int64_t>(wDest, std::int64_t{destination->width()} - xDest);
  const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{yDest});
  const std::int64_t endRow = std::min<std::int64_t>(hDest, std::int64_t{destination->height()} - yDest);
  if (firstColumn >= endColumn || firstRow >= endRow) return TRUE;

  const auto sourceX = SourceCoordinates(firstColumn, endColumn - firstColumn, wDest, xSrc, wSrc, source->width());
  const auto sourceY = SourceCoordinates(firstRow, endRow - firstRow, hDest, ySrc, hSrc, source->height());

  // A copy within one picture reads from a snapshot, so that pixels already
  // written are not read again as source.
  platform::gdi::Dib snapshotDib;
  if (source->storage() == destination->storage()) {
    const int w = source->width(), h = source->height();
    auto copy = platform::gdi::MakeBlankDib(w, h, 32, true);
    if (!copy) return FALSE;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) platform::gdi::WriteDibPixel(*copy, x, y, source->Read(x, y));
    snapshotDib = std::move(*copy);
  }
  const bool fromSnapshot = !snapshotDib.bits.empty();

  platform::gdi::ColorTranslation translate(*source, *destination);
  for (std::size_t row = 0; row < sourceY.size(); ++row) {
    const int sy = sourceY[row];
    if (sy < 0) continue;
    const int dy = static_cast<int>(yDest + firstRow + static_cast<std::int64_t>(row));
    for (std::size_t column = 0; column < sourceX.size(); ++column) {
      const int sx = sourceX[column];
      if (sx < 0) continue;
      const int dx = static_cast<int>(xDest + firstColumn + static_cast<std::int64_t>(column));
      const std::uint32_t value =
          fromSnapshot ? platform::gdi::ReadDibPixel(snapshotDib, sx, sy) : source->Read(sx, sy);
      destination->Write(dx, dy, translate(value));
    }
  }
  return TRUE;
}
