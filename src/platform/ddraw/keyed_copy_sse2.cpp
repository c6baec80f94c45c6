// The keyed copy sixteen pixels at a time: compare with the key, then blend
// source and destination by the comparison mask.
#include "ddraw/pixel_rows.h"

#if defined(QUORVALIN_HAVE_SSE2_BLIT)
#include <emmintrin.h>

namespace platform::ddraw {
namespace {

inline __m128i KeyedBlend16(const std::uint8_t* dst, const std::uint8_t* src, __m128i keys) {
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  const __m128i keep = _mm_cmpeq_epi8(s, keys);
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s));
}

inline void Store16(std::uint8_t* dst, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), value); }

}  // namespace

void CopyRowsKeyedSse2(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                       int width, int height, std::uint8_t key) {
  if (width <= 0 || height <= 0) return;
  if (width < 16) {
    CopyRowsKeyedPortable(dst, dstPitch, src, srcPitch, width, height, key);
    return;
  }
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  const int tail = width - 16;
  for (int row = 0; row < height; ++row, dst += dstPitch, src += srcPitch) {
    // A row's last 16 pixels, blended before the row is written: where they
    // overlap the last full step both give the same pixels, and the step
    // needs no read of memory just written (which would stall the store).
    const __m128i last = KeyedBlend16(dst + tail, src + tail, keys);
    int i = 0;
    for (; i + 16 <= width; i += 16) Store16(dst + i, KeyedBlend16(dst + i, src + i, keys));
    if (i < width) Store16(dst + tail, last);
  }
}

}  // namespace platform::ddraw
#endif
