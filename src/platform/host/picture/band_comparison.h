// The comparison behind FrameDamage: one band of up to eight rows against
// the copy kept of it, cell by cell (a cell is eight columns of the band),
// the copy brought up to date on the way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::desktop {

struct BandRows {
  const std::uint8_t* now;  // the band's first row in the frame
  std::ptrdiff_t pitch;     // bytes from one frame row to the next
  std::uint8_t* kept;       // the same row in the copy, rows width bytes apart
  int width;                // bytes a row
  int rows;                 // 1 to 8
};

// For each cell c of the band: columns[c] gets bit i set where column i of
// the cell differs in any row, rows[c] bit r where row r differs in any of
// its columns. Both arrays hold one cell more than (width + 7) / 8, which
// may be written. Then the copy holds the band as it is now.
void CompareBandSse2(const BandRows& band, std::uint8_t* columns, std::uint8_t* rows);
// The same, 32 bytes a step; only where simd::ProcessorHasAvx2().
void CompareBandAvx2(const BandRows& band, std::uint8_t* columns, std::uint8_t* rows);

}  // namespace platform::desktop
