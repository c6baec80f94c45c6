/*
 * Finds the stretches of each row that differ from the key once, then serves keyed copies from
 * them. The constructor fills one flat list of runs and an index of where each row starts in it;
 * CopyKeyed looks up its rows there, clips the runs to the rectangle and copies them.
 */
#include "ddraw/opaque_runs.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace platform::ddraw {
namespace {

// Copies count bytes in stores as wide as the count allows; the last store
// of each width ends exactly at the end (it may overlap the one before).
inline void CopySpan(std::uint8_t* dst, const std::uint8_t* src, int count) {
  const auto move = [&](int at, auto word) {
    std::memcpy(&word, src + at, sizeof word);
    std::memcpy(dst + at, &word, sizeof word);
  };
  if (count >= 16) {
    const auto move16 = [&](int at) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)));
    };
    int at = 0;
    for (; at + 16 <= count; at += 16) move16(at);
    // For 20 bytes the loop stores 0 to 15 and this stores 4 to 19. Source and destination must
    // not overlap, since bytes are read after earlier stores.
    if (at < count) move16(count - 16);
  } else if (count >= 8) {
    move(0, std::uint64_t{});
    move(count - 8, std::uint64_t{});
  } else if (count >= 4) {
    move(0, std::uint32_t{});
    move(count - 4, std::uint32_t{});
  } else {
    for (int i = 0; i < count; ++i) dst[i] = src[i];
  }
}

}  // namespace

OpaqueRuns::OpaqueRuns(const std::uint8_t* pixels, std::ptrdiff_t pitch, int width, int height, std::uint8_t key)
    : key_(key) {
  rowRuns_.reserve(static_cast<std::size_t>(height) + 1);
  for (int y = 0; y < height; ++y) {
    rowRuns_.push_back(runs_.size());
    const std::uint8_t* row = pixels + pitch * y;
    for (int x = 0; x < width;) {
      while (x < width && row[x] == key) ++x;
      if (x == width) break;
      const int begin = x;
      while (x < width && row[x] != key) ++x;
      runs_.push_back({begin, x});
    }
  }
  // The closing entry gives the last row an end, hence height + 1 entries.
  rowRuns_.push_back(runs_.size());
}

void OpaqueRuns::CopyKeyed(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* pixels,
                           std::ptrdiff_t srcPitch, int left, int top, int width, int height) const {
  const int right = left + width;
  for (int y = 0; y < height; ++y, dst += dstPitch) {
    const std::uint8_t* row = pixels + srcPitch * (top + y);
    const Run* run = runs_.data() + rowRuns_[static_cast<std::size_t>(top + y)];
    const Run* const last = runs_.data() + rowRuns_[static_cast<std::size_t>(top + y) + 1];
    // Ends are exclusive, so a run ending at left has no pixel inside.
    for (; run != last && run->end <= left; ++run) {
    }
    for (; run != last && run->begin < right; ++run) {
      // With left 4 and right 8, a run from 2 to 9 copies source pixels 4 to 7 to destination 0 to
      // 3.
      const int begin = std::max(run->begin, left);
      const int end = std::min(run->end, right);
      CopySpan(dst + (begin - left), row + begin, end - begin);
    }
  }
}

}  // namespace platform::ddraw
