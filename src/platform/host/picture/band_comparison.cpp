#include "host/picture/band_comparison.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace platform::desktop {
namespace {

// Columns compared at once along the band's rows: the marks of their steps
// stay in the first-level cache while each row is read straight along, two
// streams in and one out, which the caches see coming even when the frame
// and its copy have to come from memory.
constexpr int kBlockColumns = 2048;

// Up to 16 bytes of a row; what lies past count reads as 0.
inline __m128i Load(const std::uint8_t* p, int count) {
  if (count == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  alignas(16) std::uint8_t part[16] = {};
  std::memcpy(part, p, static_cast<std::size_t>(count));
  return _mm_load_si128(reinterpret_cast<const __m128i*>(part));
}

inline void Store(std::uint8_t* p, __m128i value, int count) {
  if (count == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
    return;
  }
  alignas(16) std::uint8_t part[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(part), value);
  std::memcpy(p, part, static_cast<std::size_t>(count));
}

// The marks of a step: each byte holds the rows (bit r for row r) in which
// its column changed, with no branch on the pixels.
inline __m128i Marked(__m128i marks, __m128i now, __m128i before, __m128i rowBit) {
  return _mm_or_si128(marks, _mm_andnot_si128(_mm_cmpeq_epi8(now, before), rowBit));
}

// The two cells of a step of 16 columns from its marks.
inline void Record16(__m128i marks, std::uint8_t* columns, std::uint8_t* rows) {
  const unsigned changed = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(marks, _mm_setzero_si128())));
  columns[0] = static_cast<std::uint8_t>(changed);
  columns[1] = static_cast<std::uint8_t>(changed >> 8);
  // Each cell's eight columns' rows together, in its first byte.
  __m128i all = _mm_or_si128(marks, _mm_srli_epi64(marks, 32));
  all = _mm_or_si128(all, _mm_srli_epi64(all, 16));
  all = _mm_or_si128(all, _mm_srli_epi64(all, 8));
  rows[0] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(all));
  rows[1] = static_cast<std::uint8_t>(_mm_extract_epi16(all, 4));
}

// Whole steps of 16 in columns [x, end), row after row.
inline void Compare16(const BandRows& band, int x, int end, std::uint8_t* columns, std::uint8_t* rows) {
  const int steps = (end - x) / 16;
  // In locals: the stores into the copy could otherwise be taken to change
  // the band's description.
  const std::uint8_t* const now = band.now + x;
  std::uint8_t* const kept = band.kept + x;
  const std::ptrdiff_t pitch = band.pitch;
  const std::ptrdiff_t keptPitch = band.width;
  __m128i marks[kBlockColumns / 16];
  std::fill_n(marks, steps, _mm_setzero_si128());
  __m128i bit = _mm_set1_epi8(1);
  for (int r = 0; r < band.rows; ++r, bit = _mm_add_epi8(bit, bit)) {
    const std::uint8_t* in = now + pitch * r;
    std::uint8_t* copy = kept + keptPitch * r;
    for (int s = 0; s < steps; ++s) {
      const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * s));
      auto* keptStep = reinterpret_cast<__m128i*>(copy + 16 * s);
      marks[s] = Marked(marks[s], value, _mm_loadu_si128(keptStep), bit);
      _mm_storeu_si128(keptStep, value);
    }
  }
  for (int s = 0; s < steps; ++s) Record16(marks[s], columns + x / 8 + 2 * s, rows + x / 8 + 2 * s);
}

// The last count (under 16) columns from x.
inline void CompareTail(const BandRows& band, int x, int count, std::uint8_t* columns, std::uint8_t* rows) {
  __m128i marks = _mm_setzero_si128();
  __m128i bit = _mm_set1_epi8(1);
  for (int r = 0; r < band.rows; ++r, bit = _mm_add_epi8(bit, bit)) {
    const std::uint8_t* in = band.now + band.pitch * r + x;
    std::uint8_t* copy = band.kept + static_cast<std::ptrdiff_t>(band.width) * r + x;
    const __m128i value = Load(in, count);
    marks = Marked(marks, value, Load(copy, count), bit);
    Store(copy, value, count);
  }
  Record16(marks, columns + x / 8, rows + x / 8);
}

// Whole steps of 32 in columns [x, end), row after row.
__attribute__((target("avx2"))) void Compare32(const BandRows& band, int x, int end, std::uint8_t* columns,
                                               std::uint8_t* rows) {
  const int steps = (end - x) / 32;
  const std::uint8_t* const now = band.now + x;
  std::uint8_t* const kept = band.kept + x;
  const std::ptrdiff_t pitch = band.pitch;
  const std::ptrdiff_t keptPitch = band.width;
  __m256i marks[kBlockColumns / 32];
  std::fill_n(marks, steps, _mm256_setzero_si256());
  __m256i bit = _mm256_set1_epi8(1);
  for (int r = 0; r < band.rows; ++r, bit = _mm256_add_epi8(bit, bit)) {
    const std::uint8_t* in = now + pitch * r;
    std::uint8_t* copy = kept + keptPitch * r;
    for (int s = 0; s < steps; ++s) {
      const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * s));
      auto* keptStep = reinterpret_cast<__m256i*>(copy + 32 * s);
      const __m256i same = _mm256_cmpeq_epi8(value, _mm256_loadu_si256(keptStep));
      marks[s] = _mm256_or_si256(marks[s], _mm256_andnot_si256(same, bit));
      _mm256_storeu_si256(keptStep, value);
    }
  }
  // Byte 0 of each eight to the start of its half: the rows of the cells.
  const __m256i firstBytes = _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                              0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  for (int s = 0; s < steps; ++s) {
    const int cell = x / 8 + 4 * s;
    const unsigned changed =
        ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(marks[s], _mm256_setzero_si256())));
    std::memcpy(columns + cell, &changed, 4);  // little-endian: the step's cell c in byte c
    __m256i all = _mm256_or_si256(marks[s], _mm256_srli_epi64(marks[s], 32));
    all = _mm256_or_si256(all, _mm256_srli_epi64(all, 16));
    all = _mm256_or_si256(all, _mm256_srli_epi64(all, 8));
    all = _mm256_shuffle_epi8(all, firstBytes);
    const __m128i four = _mm_unpacklo_epi16(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    const int cellRows = _mm_cvtsi128_si32(four);
    std::memcpy(rows + cell, &cellRows, 4);
  }
}

}  // namespace

void CompareBandSse2(const BandRows& band, std::uint8_t* columns, std::uint8_t* rows) {
  const int whole = band.width / 16 * 16;
  for (int x = 0; x < whole; x += kBlockColumns) Compare16(band, x, std::min(whole, x + kBlockColumns), columns, rows);
  if (whole < band.width) CompareTail(band, whole, band.width - whole, columns, rows);
}

void CompareBandAvx2(const BandRows& band, std::uint8_t* columns, std::uint8_t* rows) {
  const int whole = band.width / 32 * 32;
  for (int x = 0; x < whole; x += kBlockColumns) Compare32(band, x, std::min(whole, x + kBlockColumns), columns, rows);
  // What is left: a step of 16 and the last few columns.
  const int sixteen = whole + (band.width - whole) / 16 * 16;
  if (whole < sixteen) Compare16(band, whole, sixteen, columns, rows);
  if (sixteen < band.width) CompareTail(band, sixteen, band.width - sixteen, columns, rows);
}

}  // namespace platform::desktop
