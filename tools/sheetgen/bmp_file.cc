/*
 * Serialises a SpriteSheet into a complete bitmap file in memory, appending headers, colour table
 * and pixel rows strictly in file order. Sizes and offsets are worked out first because the
 * headers that hold them precede the data. Put16 and Put32 emit the header fields byte by byte, so
 * struct padding plays no part.
 */
#include "bmp_file.h"

namespace sheetgen {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kColourTableSize = 256 * 4;
constexpr std::uint32_t kPixelsPerMetre = 3779;  // 96 dots per inch

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const SpriteSheet& sheet) {
  // Rounds the row length up to a multiple of 4: a width of 101 gives 104, while 100 stays 100.
  const std::uint32_t stride = (static_cast<std::uint32_t>(sheet.width) + 3u) & ~3u;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(sheet.height);
  // 14 + 40 + 1024 = 1078, which holds only if the loop below writes exactly 256 colours.
  const std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + kColourTableSize;
  std::vector<std::uint8_t> out;
  out.reserve(pixelOffset + imageSize);

  out.push_back('B');
  out.push_back('M');
  Put32(out, pixelOffset + imageSize);  // bfSize
  Put16(out, 0);                        // bfReserved1
  Put16(out, 0);                        // bfReserved2
  Put32(out, pixelOffset);              // bfOffBits

  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(sheet.width));
  Put32(out, static_cast<std::uint32_t>(sheet.height));  // positive: bottom-up
  Put16(out, 1);                                          // biPlanes
  Put16(out, 8);                                          // biBitCount
  Put32(out, 0);                                          // BI_RGB
  Put32(out, imageSize);
  Put32(out, kPixelsPerMetre);
  Put32(out, kPixelsPerMetre);
  Put32(out, 0);  // biClrUsed: the full 256
  Put32(out, 0);  // biClrImportant

  for (const Rgb& c : sheet.colours) {
    // An RGBQUAD stores blue first and ends with a reserved zero byte.
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  // The sheet is walked from its last row up because a positive height declares the bottom row
  // first.
  for (int row = sheet.height - 1; row >= 0; --row) {
    const std::uint8_t* line = sheet.pixels.data() + static_cast<std::size_t>(row) * sheet.width;
    out.insert(out.end(), line, line + sheet.width);
    for (std::uint32_t pad = static_cast<std::uint32_t>(sheet.width); pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace sheetgen
