// The keyed copy 32 pixels at a time, for processors with AVX2: compare
// with the key, then take source or destination by the comparison.
#include "ddraw/pixel_rows.h"

#if defined(QUORVALIN_HAVE_SSE2_BLIT)
#include <immintrin.h>

namespace platform::ddraw {
namespace {

__attribute__((target("avx2"))) inline __m256i KeyedBlend32(const std::uint8_t* dst, const std::uint8_t* src,
                                                             __m256i keys) {
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
  return _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi8(s, keys));
}

__attribute__((target("avx2"))) void CopyRows32(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src,
                                                std::ptrdiff_t srcPitch, int width, int height, std::uint8_t key) {
  const __m256i keys = _mm256_set1_epi8(static_cast<char>(key));
  const int tail = width - 32;
  for (int row = 0; row < height; ++row, dst += dstPitch, src += srcPitch) {
    // As in the SSE2 form: the row's last 32 pixels blended before the row
    // is written, stored after it.
    const __m256i last = KeyedBlend32(dst + tail, src + tail, keys);
    int i = 0;
    for (; i + 32 <= width; i += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), KeyedBlend32(dst + i, src + i, keys));
    if (i < width) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + tail), last);
  }
}

}  // namespace

void CopyRowsKeyedAvx2(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                       int width, int height, std::uint8_t key) {
  if (width <= 0 || height <= 0) return;
  if (width < 32) {
    CopyRowsKeyedSse2(dst, dstPitch, src, srcPitch, width, height, key);
    return;
  }
  CopyRows32(dst, dstPitch, src, srcPitch, width, height, key);
}

}  // namespace platform::ddraw
#endif
