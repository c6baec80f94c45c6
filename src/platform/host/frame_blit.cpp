/*
 * Converts indexed pixels to 32-bit ones and places them in a rectangle of the destination. At the
 * frame's own size the converter writes straight to the destination; otherwise it fills scratch
 * with an unscaled frame, which is then enlarged by a whole factor or sampled pixel by pixel.
 */
#include "host/frame_blit.h"

#include <algorithm>
#include <cstring>

namespace platform::desktop {
namespace {

std::uint32_t* Row(std::uint32_t* base, int pitch, int y) {
  // The pitch counts bytes, so the step is made on a byte pointer; the wider type keeps y * pitch
  // from overflowing an int.
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(base) + std::ptrdiff_t{y} * pitch);
}

}  // namespace

void BlitIndexedFrame(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette,
                      PaletteConverter& converter, std::uint32_t* dest, int destPitch, const FrameRect& rect,
                      std::vector<std::uint32_t>& scratch) {
  if (width <= 0 || height <= 0 || rect.width <= 0 || rect.height <= 0) return;
  if (rect.width == width && rect.height == height) {
    // The common case: straight into the window's pixels.
    converter.Convert(indices, width, height, pitch, palette, Row(dest, destPitch, rect.y) + rect.x, destPitch);
    return;
  }
  // Scratch rows lie width pixels apart with no padding, whatever the pitches of the frame and the
  // destination.
  scratch.resize(static_cast<std::size_t>(width) * height);
  converter.Convert(indices, width, height, pitch, palette, scratch.data(),
                    width * static_cast<int>(sizeof(std::uint32_t)));
  // Both directions need the same factor: 320x240 into 640x480 repeats by 2, while 320x240 into
  // 640x720 has factors 2 and 3 and takes the sampling path.
  const bool wholeFactor = rect.width % width == 0 && rect.height % height == 0 &&
                           rect.width / width == rect.height / height;
  if (wholeFactor) {
    const int factor = rect.width / width;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* source = scratch.data() + std::ptrdiff_t{y} * width;
      std::uint32_t* first = Row(dest, destPitch, rect.y + y * factor) + rect.x;
      for (int x = 0; x < width; ++x) std::fill_n(first + x * factor, factor, source[x]);
      // Only the first of each factor rows is built pixel by pixel; the others are copies of it.
      for (int repeat = 1; repeat < factor; ++repeat)
        std::memcpy(Row(dest, destPitch, rect.y + y * factor + repeat) + rect.x, first,
                    sizeof(std::uint32_t) * rect.width);
    }
    return;
  }
  std::vector<int> sourceColumn(rect.width);
  // Rounding down keeps the source column below width: 4 columns shown on 6 take columns 0, 0, 1,
  // 2, 2, 3. The map is the same for each row, so the divisions are done once.
  for (int x = 0; x < rect.width; ++x) sourceColumn[x] = static_cast<int>(std::int64_t{x} * width / rect.width);
  for (int y = 0; y < rect.height; ++y) {
    const int sourceY = static_cast<int>(std::int64_t{y} * height / rect.height);
    const std::uint32_t* source = scratch.data() + std::ptrdiff_t{sourceY} * width;
    std::uint32_t* out = Row(dest, destPitch, rect.y + y) + rect.x;
    for (int x = 0; x < rect.width; ++x) out[x] = source[sourceColumn[x]];
  }
}

void FillPixels(std::uint32_t* dest, int destPitch, const FrameRect& rect, std::uint32_t value) {
  // A rectangle with no positive width or height writes nothing.
  for (int y = 0; y < rect.height; ++y) std::fill_n(Row(dest, destPitch, rect.y + y) + rect.x, rect.width, value);
}

}  // namespace platform::desktop
