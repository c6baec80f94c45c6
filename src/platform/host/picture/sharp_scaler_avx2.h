// SharpScaler's enlargement in its AVX2 form, compiled for that instruction
// set alone and called only where simd::ProcessorHasAvx2(). It gives
// exactly the pixels of the SSE2 code it stands in for.
#pragma once

#include <cstdint>

namespace platform::desktop::avx2 {

// An enlargement across, planned once for the session's ratio: the window
// columns in chunks of eight, each showing frame columns from its base on.
struct ChunkPlan {
  const int* base;             // per chunk: the frame column its first window column shows
  const std::int32_t* lanes;   // eight per chunk: each window column's frame column less the base, the top bit
                               // set where it shows that column mixed with the next
  const std::uint16_t* shares; // 32 per eight frame columns from 0: each one's mixed column's share, as Mix8 takes them
  int frameWidth;
  bool mixes;  // some window column mixes two frame columns
};

// The scratch (in pixels) each of the two rows EnlargeRow takes needs, for
// frames frameWidth wide.
constexpr int ScratchPixels(int frameWidth) { return frameWidth + 32; }

// Window columns [left, left + width) of one frame row into out, which may
// be written up to seven pixels before and after; colour and mixed are
// scratch of ScratchPixels each.
void EnlargeRow(const ChunkPlan& plan, const std::uint8_t* row, const std::uint32_t* colours, int left, int width,
                std::uint32_t* out, std::uint32_t* colour, std::uint32_t* mixed);

// out[i] = colours[indices[i]] for i < count: the frame's own size.
void ColoursOf(const std::uint8_t* indices, const std::uint32_t* colours, int count, std::uint32_t* out);

// out = a and b mixed byte by byte, share/256 of b.
void MixRows(const std::uint32_t* a, const std::uint32_t* b, unsigned share, std::uint32_t* out, int count);

}  // namespace platform::desktop::avx2
