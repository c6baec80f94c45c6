/*
 * Fills and copies rectangles of 8-bit pixels, stepping by pitch so that padding between rows is
 * not written. Plain copies pick their row order from the two addresses, while keyed copies go to
 * a variant chosen by the build and then at run time.
 */
#include "ddraw/pixel_rows.h"

#include "host/picture/vector_width.h"

#include <cstring>

namespace platform::ddraw {

void FillRows(std::uint8_t* dst, std::ptrdiff_t dstPitch, int width, int height, std::uint8_t value) {
  // A negative width would become a huge size_t in memset.
  if (width <= 0 || height <= 0) return;
  // Without padding the rows are contiguous, so one memset covers them.
  if (dstPitch == width) {
    std::memset(dst, value, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return;
  }
  for (int row = 0; row < height; ++row, dst += dstPitch) std::memset(dst, value, static_cast<std::size_t>(width));
}

void CopyRows(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch, int width,
              int height) {
  if (width <= 0 || height <= 0) return;
  const auto bytes = static_cast<std::size_t>(width);
  // Within one surface a downward move must start at the bottom row; memmove
  // takes care of overlap inside a row.
  const auto dstAt = reinterpret_cast<std::uintptr_t>(dst);
  const auto srcAt = reinterpret_cast<std::uintptr_t>(src);
  // With both pitches 640 and dst one row below src, going top-down would overwrite source row 1
  // before it was copied.
  if (dstAt > srcAt && dstAt < srcAt + static_cast<std::uintptr_t>(srcPitch * height)) {
    for (int row = height - 1; row >= 0; --row) std::memmove(dst + dstPitch * row, src + srcPitch * row, bytes);
    return;
  }
  for (int row = 0; row < height; ++row, dst += dstPitch, src += srcPitch) std::memmove(dst, src, bytes);
}

void CopyRowsKeyed(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                   int width, int height, std::uint8_t key) {
#if defined(QUORVALIN_HAVE_SSE2_BLIT)
  // Narrow rows still work here: widths under 32 fall back to SSE2, under 16 to the portable form.
  if (simd::WideVectors()) {
    CopyRowsKeyedAvx2(dst, dstPitch, src, srcPitch, width, height, key);
    return;
  }
  CopyRowsKeyedSse2(dst, dstPitch, src, srcPitch, width, height, key);
#else
  CopyRowsKeyedPortable(dst, dstPitch, src, srcPitch, width, height, key);
#endif
}

}  // namespace platform::ddraw
