#include "host/picture/sharp_scaler.h"

#include "host/picture/sharp_scaler_avx2.h"
#include "host/picture/vector_width.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace platform::desktop {
namespace {

// a and b mixed byte by byte, share/256 of b.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, unsigned share) {
  const unsigned keep = 256 - share;
  const std::uint32_t evenBytes = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * share) >> 8) & 0x00FF00FFu;
  const std::uint32_t oddBytes = (((a >> 8 & 0x00FF00FFu) * keep + (b >> 8 & 0x00FF00FFu) * share)) & 0xFF00FF00u;
  return evenBytes | oddBytes;
}

// Four pixels of x and of y mixed byte by byte, each 16-bit lane of the
// shares the part of y for that lane's byte (x keeps the rest of 256):
// lanes 0-7 of shareLow for pixels 0 and 1, of shareHigh for 2 and 3. Each
// byte widened to 16 bits: x*keep + y*share stays below 2^16.
inline __m128i MixFour(__m128i x, __m128i y, __m128i shareLow, __m128i shareHigh) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i whole = _mm_set1_epi16(256);
  const __m128i low =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), _mm_sub_epi16(whole, shareLow)),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), shareLow)),
                     8);
  const __m128i high =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), _mm_sub_epi16(whole, shareHigh)),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), shareHigh)),
                     8);
  return _mm_packus_epi16(low, high);
}

// out = a and b mixed byte by byte, share/256 of b, four pixels a step.
void MixRows(const std::uint32_t* a, const std::uint32_t* b, unsigned share, std::uint32_t* out, int count) {
  const __m128i bShare = _mm_set1_epi16(static_cast<short>(share));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), MixFour(x, y, bShare, bShare));
  }
  for (; i < count; ++i) out[i] = Mix(a[i], b[i], share);
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::TapsFor(int frameSize, int outSize, bool mix) {
  std::vector<Tap> taps(static_cast<std::size_t>(outSize));
  if (!mix) {
    for (int o = 0; o < outSize; ++o)
      taps[static_cast<std::size_t>(o)].pixel = static_cast<int>((2 * o + 1) * std::int64_t{frameSize} / (2 * outSize));
  } else if (outSize >= frameSize) {
    // Window pixel o covers [o, o+1) * enlarged / outSize of the enlarged
    // picture, which is at most one whole-number square long: one frame
    // pixel, or the end of one and the start of the next.
    const std::int64_t k = (outSize + frameSize - 1) / frameSize;
    const std::int64_t enlarged = frameSize * k;
    for (int o = 0; o < outSize; ++o) {
      // In units of 1/outSize of an enlarged pixel.
      const std::int64_t start = o * enlarged;
      const std::int64_t end = start + enlarged;
      const std::int64_t pixel = start / (k * outSize);
      const std::int64_t edge = (pixel + 1) * k * outSize;
      Tap tap;
      tap.pixel = static_cast<int>(pixel);
      if (end > edge && pixel + 1 < frameSize)
        tap.next = static_cast<unsigned>(((end - edge) * 256 + enlarged / 2) / enlarged);
      taps[static_cast<std::size_t>(o)] = tap;
    }
  } else {
    for (int o = 0; o < outSize; ++o) {
      // The centre's place among the frame pixels' centres, in 1/256.
      const std::int64_t centre = ((2 * o + 1) * std::int64_t{frameSize} * 256) / (2 * outSize) - 128;
      const std::int64_t clamped = std::clamp<std::int64_t>(centre, 0, std::int64_t{frameSize - 1} * 256);
      Tap tap;
      tap.pixel = static_cast<int>(clamped / 256);
      tap.next = tap.pixel + 1 < frameSize ? static_cast<unsigned>(clamped % 256) : 0;
      taps[static_cast<std::size_t>(o)] = tap;
    }
  }
  return taps;
}

void SharpScaler::FirstAndLastShowing(const std::vector<Tap>& taps, int frameSize, std::vector<int>& first,
                                      std::vector<int>& last) {
  first.assign(static_cast<std::size_t>(frameSize), static_cast<int>(taps.size()));
  last.assign(static_cast<std::size_t>(frameSize), -1);
  for (int o = 0; o < static_cast<int>(taps.size()); ++o) {
    const Tap& tap = taps[static_cast<std::size_t>(o)];
    for (int p = tap.pixel; p <= tap.pixel + (tap.next > 0 ? 1 : 0); ++p) {
      first[static_cast<std::size_t>(p)] = std::min(first[static_cast<std::size_t>(p)], o);
      last[static_cast<std::size_t>(p)] = std::max(last[static_cast<std::size_t>(p)], o);
    }
  }
  // A frame pixel no window pixel shows (a window smaller than the frame)
  // reaches the window pixel that shows its neighbour.
  for (int p = 1; p < frameSize; ++p) {
    if (last[static_cast<std::size_t>(p)] < 0) {
      first[static_cast<std::size_t>(p)] = first[static_cast<std::size_t>(p - 1)];
      last[static_cast<std::size_t>(p)] = last[static_cast<std::size_t>(p - 1)];
    }
  }
}

void SharpScaler::Fit(int frameWidth, int frameHeight, int outWidth, int outHeight, bool mix) {
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  identity_ = outWidth == frameWidth && outHeight == frameHeight;
  wide_ = simd::WideVectors();
  columns_ = TapsFor(frameWidth, outWidth, mix);
  columnsPure_ = std::all_of(columns_.begin(), columns_.end(), [](const Tap& tap) { return tap.next == 0; });
  columnShares_.resize(4 * columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i)
    std::fill_n(columnShares_.begin() + static_cast<std::ptrdiff_t>(4 * i), 4,
                static_cast<std::uint16_t>(columns_[i].next));
  rows_ = TapsFor(frameHeight, outHeight, mix);
  FirstAndLastShowing(columns_, frameWidth, firstColumn_, lastColumn_);
  FirstAndLastShowing(rows_, frameHeight, firstRow_, lastRow_);
  PlanRuns();
  PlanChunks();
}

void SharpScaler::PlanRuns() {
  firstShown_.clear();
  runLength_.clear();
  mixesNext_.clear();
  pixelShares_.clear();
  margin_ = 0;
  longRuns_ = false;
  // Runs need every frame column to show in its own window columns, in
  // order, each window column mixing at most the next: an enlargement.
  if (static_cast<int>(columns_.size()) < frameWidth_) return;
  // Four more entries than the frame has, so that a step of four columns
  // past its last one reads runs of nothing.
  const std::size_t entries = static_cast<std::size_t>(frameWidth_) + 4;
  firstShown_.assign(entries, static_cast<int>(columns_.size()));
  runLength_.assign(entries, 0);
  mixesNext_.assign(entries, 0);
  pixelShares_.assign(4 * entries, 0);
  int longest = 0;
  for (int o = 0; o < static_cast<int>(columns_.size()); ++o) {
    const Tap& tap = columns_[static_cast<std::size_t>(o)];
    const auto p = static_cast<std::size_t>(tap.pixel);
    firstShown_[p] = std::min(firstShown_[p], o);
    if (tap.next == 0) {
      // A run of one colour is never more than the window is wide, and a
      // mixed column only ever ends one.
      if (mixesNext_[p] != 0 || runLength_[p] == 255) return;  // not runs after all: keep the taps
      ++runLength_[p];
      longest = std::max(longest, int{runLength_[p]});
    } else {
      if (mixesNext_[p] != 0) return;
      mixesNext_[p] = 1;
      std::fill_n(pixelShares_.begin() + static_cast<std::ptrdiff_t>(4 * p), 4, static_cast<std::uint16_t>(tap.next));
    }
  }
  // A step of four frame columns writes from its first window column up to
  // four runs and mixed columns on, in stores of four pixels.
  margin_ = 4 * (longest + 1) + 8;
  longRuns_ = longest > 4;
}

// The runs above, for eight window columns at once: which frame column
// each shows, from the chunk's first one (never more than seven on, as
// each frame column has a window column of its own), and whether mixed.
void SharpScaler::PlanChunks() {
  chunkBase_.clear();
  chunkLanes_.clear();
  groupShares_.clear();
  if (!wide_ || margin_ == 0) return;
  const int outWidth = static_cast<int>(columns_.size());
  const int chunks = (outWidth + 7) / 8;
  chunkBase_.resize(static_cast<std::size_t>(chunks));
  chunkLanes_.assign(8 * static_cast<std::size_t>(chunks), 0);
  for (int j = 0; j < chunks; ++j) {
    const int base = columns_[8 * static_cast<std::size_t>(j)].pixel;
    chunkBase_[static_cast<std::size_t>(j)] = base;
    for (int l = 0; l < 8 && 8 * j + l < outWidth; ++l) {
      const Tap& tap = columns_[static_cast<std::size_t>(8 * j + l)];
      const auto lane = static_cast<std::uint32_t>(tap.pixel - base) | (tap.next != 0 ? 0x80000000u : 0u);
      chunkLanes_[static_cast<std::size_t>(8 * j + l)] = static_cast<std::int32_t>(lane);
    }
  }
  // Each group of eight frame columns' shares, lanes 0-15 for columns 0, 1,
  // 4 and 5, lanes 16-31 for 2, 3, 6 and 7 (four lanes a column): the order
  // in which the mixing widens bytes. Two groups more than the frame has,
  // of nothing, for the reads past its end.
  const int groups = (frameWidth_ + 7) / 8 + 2;
  groupShares_.assign(32 * static_cast<std::size_t>(groups), 0);
  wideColour_.assign(static_cast<std::size_t>(avx2::ScratchPixels(frameWidth_)), 0);
  wideMixed_.assign(wideColour_.size(), 0);
  static constexpr int kLaneOf[8] = {0, 4, 16, 20, 8, 12, 24, 28};
  for (int p = 0; p < frameWidth_; ++p)
    std::fill_n(groupShares_.begin() + 32 * (p / 8) + kLaneOf[p % 8], 4,
                pixelShares_[4 * static_cast<std::size_t>(p)]);
}

FrameRect SharpScaler::AreaShowing(const FrameRect& part) const {
  const int left = std::clamp(part.x, 0, frameWidth_ - 1);
  const int right = std::clamp(part.x + part.width - 1, 0, frameWidth_ - 1);
  const int top = std::clamp(part.y, 0, frameHeight_ - 1);
  const int bottom = std::clamp(part.y + part.height - 1, 0, frameHeight_ - 1);
  const int x0 = firstColumn_[static_cast<std::size_t>(left)];
  const int x1 = lastColumn_[static_cast<std::size_t>(right)];
  const int y0 = firstRow_[static_cast<std::size_t>(top)];
  const int y1 = lastRow_[static_cast<std::size_t>(bottom)];
  if (x1 < x0 || y1 < y0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void SharpScaler::ScaleRow(const std::uint8_t* row, const std::uint32_t* colours, int left, int width,
                           std::uint32_t* out) {
  if (!chunkBase_.empty()) {
    const avx2::ChunkPlan plan{chunkBase_.data(), chunkLanes_.data(), groupShares_.data(), frameWidth_,
                               !columnsPure_};
    avx2::EnlargeRow(plan, row, colours, left, width, out, wideColour_.data(), wideMixed_.data());
  } else if (margin_ > 0) {
    ScaleRowByRuns(row, colours, left, width, out);
  } else {
    ScaleRowByTaps(row, colours, left, width, out);
  }
}

// Four frame columns a step: their colours and each one mixed with the next
// (four lanes at once), then each column's run written as a store of its
// colour four times and its mixed column as a store of that mix: every
// store begins where the last one's good pixels end, so what a store puts
// beyond them is overwritten by the next (or lies in the margin).
template <bool kLongRuns>
void SharpScaler::RunSteps(const std::uint32_t* colour, int firstPixel, std::uint32_t* at,
                           const std::uint32_t* end) const {
  const std::uint8_t* runs = runLength_.data() + firstPixel;
  const std::uint8_t* mixes = mixesNext_.data() + firstPixel;
  const std::uint16_t* shares = pixelShares_.data() + 4 * static_cast<std::size_t>(firstPixel);
  // Each load of four colours is one of the stores that wrote them, so it
  // is forwarded whole; the colours one further on are spliced from two.
  __m128i next = _mm_load_si128(reinterpret_cast<const __m128i*>(colour));
  for (int i = 0;; i += 4) {
    if (at >= end) break;  // each step's stores move at on
    const __m128i a = next;
    next = _mm_load_si128(reinterpret_cast<const __m128i*>(colour + i + 4));
    const __m128i b = _mm_or_si128(_mm_srli_si128(a, 4), _mm_slli_si128(next, 12));
    const __m128i mixed =
        MixFour(a, b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + 4 * i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + 4 * i + 8)));
    // Lane j of a and of mixed, for the step's column j.
    const auto step = [&](int j, __m128i runColour, __m128i mixedColour) {
      const int length = runs[i + j];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), runColour);
      if constexpr (kLongRuns) {
        for (int n = 4; n < length; n += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + n), runColour);
      }
      at += length;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), mixedColour);
      at += mixes[i + j];
    };
    step(0, _mm_shuffle_epi32(a, 0x00), mixed);
    step(1, _mm_shuffle_epi32(a, 0x55), _mm_shuffle_epi32(mixed, 0x39));
    step(2, _mm_shuffle_epi32(a, 0xAA), _mm_shuffle_epi32(mixed, 0x4E));
    step(3, _mm_shuffle_epi32(a, 0xFF), _mm_shuffle_epi32(mixed, 0x93));
  }
}

void SharpScaler::ScaleRowByRuns(const std::uint8_t* row, const std::uint32_t* colours, int left, int width,
                                 std::uint32_t* out) {
  const int first = columns_[static_cast<std::size_t>(left)].pixel;
  const int last = std::min(frameWidth_ - 1, columns_[static_cast<std::size_t>(left + width - 1)].pixel + 1);
  const int count = last - first + 1;
  // The row's colours, each frame pixel once, stored four at a time (as the
  // steps load them), and at least four more (copies of the last) for the
  // steps that reach past it.
  const int stored = (count + 3) / 4 * 4;
  rowColours_.resize(static_cast<std::size_t>(stored + 8) + 4);
  // Aligned for the loads of four.
  std::uint32_t* colour = rowColours_.data() + (-reinterpret_cast<std::uintptr_t>(rowColours_.data()) / 4 & 3);
  const std::uint8_t* index = row + first;
  const auto at4 = [&](int p) { return colours[index[std::min(p, count - 1)]]; };
  int p = 0;
  for (; p + 4 <= count; p += 4) {
    std::uint32_t four;
    std::memcpy(&four, index + p, sizeof four);
    _mm_store_si128(reinterpret_cast<__m128i*>(colour + p),
                    _mm_set_epi32(static_cast<int>(colours[four >> 24]), static_cast<int>(colours[four >> 16 & 0xFF]),
                                  static_cast<int>(colours[four >> 8 & 0xFF]), static_cast<int>(colours[four & 0xFF])));
  }
  for (; p < stored + 8; p += 4)
    _mm_store_si128(reinterpret_cast<__m128i*>(colour + p),
                    _mm_set_epi32(static_cast<int>(at4(p + 3)), static_cast<int>(at4(p + 2)),
                                  static_cast<int>(at4(p + 1)), static_cast<int>(at4(p))));
  std::uint32_t* at = out + (firstShown_[static_cast<std::size_t>(first)] - left);
  std::uint32_t* const end = out + width;
  if (columnsPure_) {
    // A whole-number enlargement: runs only.
    const std::uint8_t* runs = runLength_.data() + first;
    for (int i = 0; at < end; ++i) {
      const __m128i c = _mm_set1_epi32(static_cast<int>(colour[i]));
      for (int n = 0; n < runs[i]; n += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + n), c);
      at += runs[i];
    }
  } else if (longRuns_) {
    RunSteps<true>(colour, first, at, end);
  } else {
    RunSteps<false>(colour, first, at, end);
  }
}

void SharpScaler::ScaleRowByTaps(const std::uint8_t* row, const std::uint32_t* colours, int left, int width,
                                 std::uint32_t* out) {
  const Tap* tap = columns_.data() + left;
  if (columnsPure_) {
    // A plain whole-number enlargement: no mixing across.
    for (int i = 0; i < width; ++i) out[i] = colours[row[tap[i].pixel]];
    return;
  }
  // The row's colours first, each frame pixel once; then each window pixel
  // is a copy or a mix of two of them.
  const int first = tap[0].pixel;
  const int last = std::min(frameWidth_ - 1, tap[width - 1].pixel + 1);
  // One more than the row has: a tap on the last pixel mixes in nothing of
  // it, but reads it, so every pixel is one mix with no branch to guess.
  rowColours_.resize(static_cast<std::size_t>(last - first + 2));
  for (int p = first; p <= last; ++p) rowColours_[static_cast<std::size_t>(p - first)] = colours[row[p]];
  rowColours_.back() = rowColours_[rowColours_.size() - 2];
  const std::uint32_t* colour = rowColours_.data() - first;
  // Four window pixels a step: their two frame pixels' colours gathered,
  // then mixed by each one's own share (kept widened, four lanes a pixel).
  const std::uint16_t* shares = columnShares_.data() + 4 * static_cast<std::size_t>(left);
  int i = 0;
  for (; i + 4 <= width; i += 4, tap += 4, shares += 16) {
    const __m128i x = _mm_set_epi32(static_cast<int>(colour[tap[3].pixel]), static_cast<int>(colour[tap[2].pixel]),
                                    static_cast<int>(colour[tap[1].pixel]), static_cast<int>(colour[tap[0].pixel]));
    const __m128i y =
        _mm_set_epi32(static_cast<int>(colour[tap[3].pixel + 1]), static_cast<int>(colour[tap[2].pixel + 1]),
                      static_cast<int>(colour[tap[1].pixel + 1]), static_cast<int>(colour[tap[0].pixel + 1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     MixFour(x, y, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + 8))));
  }
  for (; i < width; ++i, ++tap) out[i] = Mix(colour[tap->pixel], colour[tap->pixel + 1], tap->next);
}

void SharpScaler::Scale(const std::uint8_t* indices, int pitch, const std::uint32_t* colours, const FrameRect& area,
                        std::uint32_t* dest, int destPitch) {
  if (area.width <= 0 || area.height <= 0) return;
  auto* out = reinterpret_cast<std::uint8_t*>(dest);
  if (identity_) {
    // The frame's own size: each window row is one frame row's colours.
    for (int y = area.y; y < area.y + area.height; ++y, out += destPitch) {
      const std::uint8_t* row = indices + static_cast<std::ptrdiff_t>(y) * pitch + area.x;
      auto* line = reinterpret_cast<std::uint32_t*>(out);
      if (wide_) {
        avx2::ColoursOf(row, colours, area.width, line);
        continue;
      }
      int i = 0;
      // Eight indices a load, four pixels a store.
      for (; i + 8 <= area.width; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, row + i, sizeof eight);
        const auto at = [&](int k) { return static_cast<int>(colours[eight >> (8 * k) & 0xFF]); };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), _mm_set_epi32(at(3), at(2), at(1), at(0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i + 4), _mm_set_epi32(at(7), at(6), at(5), at(4)));
      }
      for (; i < area.width; ++i) line[i] = colours[row[i]];
    }
    return;
  }
  const std::size_t scratch = static_cast<std::size_t>(area.width) + 2 * static_cast<std::size_t>(margin_);
  if (upper_.size() < scratch) upper_.resize(scratch);
  if (lower_.size() < scratch) lower_.resize(scratch);
  int upperRow = -1;
  int lowerRow = -1;
  for (int y = area.y; y < area.y + area.height; ++y, out += destPitch) {
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    // Consecutive window rows mostly show the same frame rows: each frame
    // row is enlarged across once and kept while it is in use.
    if (upperRow != tap.pixel) {
      if (lowerRow == tap.pixel) {
        std::swap(upper_, lower_);
        std::swap(upperRow, lowerRow);
      } else {
        ScaleRow(indices + static_cast<std::ptrdiff_t>(tap.pixel) * pitch, colours, area.x, area.width,
                 upper_.data() + margin_);
        upperRow = tap.pixel;
      }
    }
    auto* line = reinterpret_cast<std::uint32_t*>(out);
    if (tap.next == 0) {
      std::memcpy(line, upper_.data() + margin_, static_cast<std::size_t>(area.width) * sizeof(std::uint32_t));
      continue;
    }
    if (lowerRow != tap.pixel + 1) {
      ScaleRow(indices + static_cast<std::ptrdiff_t>(tap.pixel + 1) * pitch, colours, area.x, area.width,
               lower_.data() + margin_);
      lowerRow = tap.pixel + 1;
    }
    if (wide_) {
      avx2::MixRows(upper_.data() + margin_, lower_.data() + margin_, tap.next, line, area.width);
    } else {
      MixRows(upper_.data() + margin_, lower_.data() + margin_, tap.next, line, area.width);
    }
  }
}

}  // namespace platform::desktop
