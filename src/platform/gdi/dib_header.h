// The header of a DIB from outside the program, in whichever of its forms
// it comes: the 12-byte BITMAPCOREHEADER, or the 40-, 108- and 124-byte
// BITMAPINFOHEADER forms. Reading it decides whether the picture is one
// that GDI takes; where its pixels are is the caller's to say.
#pragma once

#include "gdi/byte_reader.h"
#include "gdi/channel_masks.h"

#include <cstdint>
#include <optional>

namespace platform::gdi {

struct DibHeader {
  std::uint32_t size = 0;   // bytes of the header itself
  std::int64_t width = 0;   // at least 1
  std::int64_t height = 0;  // at least 1; the row order is in topDown
  bool topDown = false;
  int bitCount = 0;                    // 1, 4, 8, 16, 24 or 32
  std::uint32_t compression = BI_RGB;  // BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS
  std::uint32_t imageSize = 0;         // biSizeImage: the length of RLE data
  ChannelMasks masks;                  // 16, 24 and 32 bits: where the channels lie
  std::uint64_t tableAt = 0;           // where the colour table starts, after any masks
  // Indexed depths: the entries the pixels may use (biClrUsed, 2^bitCount
  // when it is 0, never more than 2^bitCount). Direct colour: biClrUsed
  // entries that no pixel uses.
  std::uint64_t colorCount = 0;
  int entrySize = 4;  // an RGBQUAD; an RGBTRIPLE after a core header

  std::uint64_t TableEnd() const { return tableAt + colorCount * static_cast<std::uint64_t>(entrySize); }
};

// The header that starts at the offset, or nullopt when GDI does not take
// it. Taken:
//   - a core header: width and height 1 to 65535 (unsigned, rows
//     bottom-up), 1 plane, 1, 4, 8 or 24 bits, no compression;
//   - an info header of 40, 108 or 124 bytes: width 1 or more, height
//     nonzero (negative: rows top-down), 1 plane, and one of
//       BI_RGB at 1, 4, 8, 16 (5-5-5), 24 or 32 bits (8-8-8),
//       BI_RLE8 at 8 bits or BI_RLE4 at 4 bits, rows bottom-up,
//       BI_BITFIELDS at 16 or 32 bits, with masks that fit the depth
//       (MasksFit): after a 40-byte header, else inside it.
// The header and any masks must lie inside the bytes; sizes beyond what GDI
// holds are the caller's to refuse.
std::optional<DibHeader> ReadDibHeader(const ByteReader& in, std::uint64_t at);

}  // namespace platform::gdi
