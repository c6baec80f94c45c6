#include "host/band_comparison.h"

#include <cstring>

#include <immintrin.h>

namespace platform::desktop {
namespace {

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

// The count (up to 16) bytes at column x down the band's rows, compared and
// kept: each byte of the result holds the rows (bit r for row r) in which
// that column changed. Two cells at once, with no branch on the pixels.
template <int kRows>
inline __m128i Marks16(const BandRows& band, int x, int count) {
  const int rows = kRows > 0 ? kRows : band.rows;
  // In locals: the stores into the copy could otherwise be taken to change
  // the band's description.
  const std::uint8_t* now = band.now + x;
  std::uint8_t* kept = band.kept + x;
  const std::ptrdiff_t pitch = band.pitch;
  const std::ptrdiff_t keptPitch = band.width;
  __m128i marks = _mm_setzero_si128();
  __m128i bit = _mm_set1_epi8(1);
#pragma GCC unroll 8
  for (int r = 0; r < rows; ++r) {
    const __m128i value = Load(now + pitch * r, count);
    const __m128i same = _mm_cmpeq_epi8(value, Load(kept + keptPitch * r, count));
    marks = _mm_or_si128(marks, _mm_andnot_si128(same, bit));
    Store(kept + keptPitch * r, value, count);
    bit = _mm_add_epi8(bit, bit);
  }
  return marks;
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

// Columns [x, width) in steps of 16, the last one cut short.
template <int kRows>
inline void CompareFrom(const BandRows& band, int x, std::uint8_t* columns, std::uint8_t* rows) {
  for (; x + 16 <= band.width; x += 16) Record16(Marks16<kRows>(band, x, 16), columns + x / 8, rows + x / 8);
  if (x < band.width) Record16(Marks16<kRows>(band, x, band.width - x), columns + x / 8, rows + x / 8);
}

template <int kRows>
__attribute__((target("avx2"))) void CompareAvx2(const BandRows& band, std::uint8_t* columns, std::uint8_t* rows) {
  const int rowCount = kRows > 0 ? kRows : band.rows;
  const std::uint8_t* const now = band.now;
  std::uint8_t* const kept = band.kept;
  const std::ptrdiff_t pitch = band.pitch;
  const std::ptrdiff_t keptPitch = band.width;
  const int width = band.width;
  // Byte 0 of each eight to the start of its half: the rows of the cells.
  const __m256i firstBytes = _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                              0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    __m256i marks = _mm256_setzero_si256();
    __m256i bit = _mm256_set1_epi8(1);
#pragma GCC unroll 8
    for (int r = 0; r < rowCount; ++r) {
      const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + pitch * r + x));
      auto* keptStep = reinterpret_cast<__m256i*>(kept + keptPitch * r + x);
      const __m256i same = _mm256_cmpeq_epi8(value, _mm256_loadu_si256(keptStep));
      marks = _mm256_or_si256(marks, _mm256_andnot_si256(same, bit));
      _mm256_storeu_si256(keptStep, value);
      bit = _mm256_add_epi8(bit, bit);
    }
    const unsigned changed =
        ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(marks, _mm256_setzero_si256())));
    std::memcpy(columns + x / 8, &changed, 4);  // little-endian: cell c in byte c
    __m256i all = _mm256_or_si256(marks, _mm256_srli_epi64(marks, 32));
    all = _mm256_or_si256(all, _mm256_srli_epi64(all, 16));
    all = _mm256_or_si256(all, _mm256_srli_epi64(all, 8));
    all = _mm256_shuffle_epi8(all, firstBytes);
    const __m128i four = _mm_unpacklo_epi16(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    const int cellRows = _mm_cvtsi128_si32(four);
    std::memcpy(rows + x / 8, &cellRows, 4);
  }
  CompareFrom<kRows>(band, x, columns, rows);
}

}  // namespace

void CompareBandSse2(const BandRows& band, std::uint8_t* columns, std::uint8_t* rows) {
  if (band.rows == 8) {
    CompareFrom<8>(band, 0, columns, rows);
  } else {
    CompareFrom<0>(band, 0, columns, rows);
  }
}

void CompareBandAvx2(const BandRows& band, std::uint8_t* columns, std::uint8_t* rows) {
  if (band.rows == 8) {
    CompareAvx2<8>(band, columns, rows);
  } else {
    CompareAvx2<0>(band, columns, rows);
  }
}

}  // namespace platform::desktop
