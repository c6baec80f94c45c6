#include "host/picture/sharp_scaler_avx2.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace platform::desktop::avx2 {
namespace {

// Eight pixels of x and of y mixed byte by byte, each 16-bit lane of the
// shares the part of y for that lane's byte (x keeps the rest of 256), as
// the bytes are widened within each half: shareLow for pixels 0, 1, 4 and
// 5, shareHigh for 2, 3, 6 and 7. The same arithmetic as the SSE2 MixFour.
__attribute__((target("avx2"))) inline __m256i Mix8(__m256i x, __m256i y, __m256i shareLow, __m256i shareHigh) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i whole = _mm256_set1_epi16(256);
  const __m256i low = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), _mm256_sub_epi16(whole, shareLow)),
                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(y, zero), shareLow)),
      8);
  const __m256i high = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), _mm256_sub_epi16(whole, shareHigh)),
                       _mm256_mullo_epi16(_mm256_unpackhi_epi8(y, zero), shareHigh)),
      8);
  return _mm256_packus_epi16(low, high);
}

// The colours of eight indices, each index read as a byte and its colour
// inserted from memory: two instructions a pixel.
__attribute__((target("avx2"))) inline __m256i ColoursOfEight(const std::uint8_t* index,
                                                               const std::uint32_t* colours) {
  const auto at = [&](int k) { return static_cast<int>(colours[index[k]]); };
  return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}

__attribute__((target("avx2"))) void Colours(const std::uint8_t* indices, const std::uint32_t* colours, int count,
                                             std::uint32_t* out) {
  int i = 0;
  for (; i + 8 <= count; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), ColoursOfEight(indices + i, colours));
  for (; i < count; ++i) out[i] = colours[indices[i]];
}

// Chunks [first, end) of window columns into out (at the first chunk's
// first column), from frame columns p0 on: their colours, each one mixed
// with the next as its mixed column shows it (groups of eight), and then
// each chunk's eight pixels picked from those, eight lanes at once.
__attribute__((target("avx2"))) void Enlarge(const ChunkPlan& plan, const std::uint8_t* row,
                                             const std::uint32_t* colours, int first, int end, int p0, int groups,
                                             std::uint32_t* out, std::uint32_t* colour, std::uint32_t* mixed) {
  const int frameWidth = plan.frameWidth;
  const int last = frameWidth - 1;
  // One group more than is mixed: the mixing reads one colour on.
  for (int i = 0; i < 8 * groups + 8; i += 8) {
    const int p = p0 + i;
    if (p + 8 <= frameWidth) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour + i), ColoursOfEight(row + p, colours));
    } else {
      // Past the frame's last column: copies of it, which nothing shows.
      for (int k = 0; k < 8; ++k) colour[i + k] = colours[row[std::min(p + k, last)]];
    }
  }
  const std::uint32_t* pick = colour;
  if (plan.mixes) {
    const std::uint16_t* shares = plan.shares + 32 * static_cast<std::ptrdiff_t>(p0 / 8);
    for (int g = 0; g < groups; ++g, shares += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + 8 * g));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + 8 * g + 1));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + 8 * g),
                          Mix8(x, y, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shares)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shares + 16))));
    }
    pick = mixed;
  }
  // In locals: the stores could otherwise be taken to change the plan.
  const int* const base = plan.base;
  const std::int32_t* const chunkLanes = plan.lanes;
  for (int j = first; j < end; ++j, out += 8) {
    const int b = base[j] - p0;
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunkLanes + 8 * j));
    const __m256 plain = _mm256_permutevar8x32_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(colour + b)), lanes);
    const __m256 blend = _mm256_permutevar8x32_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(pick + b)), lanes);
    _mm256_storeu_ps(reinterpret_cast<float*>(out), _mm256_blendv_ps(plain, blend, _mm256_castsi256_ps(lanes)));
  }
}

__attribute__((target("avx2"))) void Mix(const std::uint32_t* a, const std::uint32_t* b, unsigned share,
                                         std::uint32_t* out, int count) {
  const __m256i bShare = _mm256_set1_epi16(static_cast<short>(share));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Mix8(x, y, bShare, bShare));
  }
  if (i < count) {
    // The last pixels: the last eight mixed again, ending where the row does
    // (count is at least eight), or one by one.
    if (count >= 8) {
      const int from = count - 8;
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + from));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + from));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + from), Mix8(x, y, bShare, bShare));
    } else {
      const unsigned keep = 256 - share;
      for (; i < count; ++i) {
        std::uint32_t mixed = 0;
        for (int byte = 0; byte < 32; byte += 8)
          mixed |= (((a[i] >> byte & 0xFF) * keep + (b[i] >> byte & 0xFF) * share) >> 8) << byte;
        out[i] = mixed;
      }
    }
  }
}

struct Span {
  int first, end;  // chunks
  int p0;          // the first frame column, at a group of eight
  int groups;      // groups of eight frame columns mixed
};

Span SpanOf(const ChunkPlan& plan, int left, int width) {
  Span span;
  span.first = left / 8;
  span.end = (left + width + 7) / 8;
  span.p0 = plan.base[span.first] / 8 * 8;
  // The last chunk reads eight colours from its base: at most the frame's
  // width and 14 from p0, so ScratchPixels holds them and the group more.
  span.groups = (plan.base[span.end - 1] + 8 - span.p0 + 7) / 8;
  return span;
}

}  // namespace

void EnlargeRow(const ChunkPlan& plan, const std::uint8_t* row, const std::uint32_t* colours, int left, int width,
                std::uint32_t* out, std::uint32_t* colour, std::uint32_t* mixed) {
  const Span span = SpanOf(plan, left, width);
  Enlarge(plan, row, colours, span.first, span.end, span.p0, span.groups, out - (left - 8 * span.first), colour,
          mixed);
}

void MixRows(const std::uint32_t* a, const std::uint32_t* b, unsigned share, std::uint32_t* out, int count) {
  Mix(a, b, share, out, count);
}

void ColoursOf(const std::uint8_t* indices, const std::uint32_t* colours, int count, std::uint32_t* out) {
  Colours(indices, colours, count, out);
}

}  // namespace platform::desktop::avx2
