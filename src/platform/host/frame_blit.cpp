#include "host/frame_blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::sdl {
namespace {

std::uint32_t* Row(std::uint32_t* base, int pitch, int y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(base) + std::ptrdiff_t{y} * pitch);
}

void ConvertRow(const std::uint8_t* source, int count, const std::uint32_t table[256], std::uint32_t* dest) {
  for (int x = 0; x < count; ++x) dest[x] = table[source[x]];
}

}  // namespace

void BlitIndexedFrame(const std::uint8_t* indices, int width, int height, int pitch,
                      const std::uint32_t table[256], std::uint32_t* dest, int destPitch,
                      const FrameRect& rect) {
  if (width <= 0 || height <= 0 || rect.width <= 0 || rect.height <= 0) return;
  const bool wholeFactor = rect.width % width == 0 && rect.height % height == 0 &&
                           rect.width / width == rect.height / height;
  if (wholeFactor) {
    const int factor = rect.width / width;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* source = indices + std::ptrdiff_t{y} * pitch;
      std::uint32_t* first = Row(dest, destPitch, rect.y + y * factor) + rect.x;
      if (factor == 1) {
        ConvertRow(source, width, table, first);
        continue;
      }
      for (int x = 0; x < width; ++x) std::fill_n(first + x * factor, factor, table[source[x]]);
      for (int repeat = 1; repeat < factor; ++repeat)
        std::memcpy(Row(dest, destPitch, rect.y + y * factor + repeat) + rect.x, first,
                    sizeof(std::uint32_t) * rect.width);
    }
    return;
  }
  std::vector<int> sourceColumn(rect.width);
  for (int x = 0; x < rect.width; ++x)
    sourceColumn[x] = static_cast<int>(std::int64_t{x} * width / rect.width);
  for (int y = 0; y < rect.height; ++y) {
    const int sourceY = static_cast<int>(std::int64_t{y} * height / rect.height);
    const std::uint8_t* source = indices + std::ptrdiff_t{sourceY} * pitch;
    std::uint32_t* out = Row(dest, destPitch, rect.y + y) + rect.x;
    for (int x = 0; x < rect.width; ++x) out[x] = table[source[sourceColumn[x]]];
  }
}

void FillPixels(std::uint32_t* dest, int destPitch, const FrameRect& rect, std::uint32_t value) {
  for (int y = 0; y < rect.height; ++y) std::fill_n(Row(dest, destPitch, rect.y + y) + rect.x, rect.width, value);
}

}  // namespace platform::sdl
