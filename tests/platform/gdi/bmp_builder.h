// Builds bitmap bytes for tests: packed DIBs (as a resource holds them) and
// bitmap files, of any depth, header (the 12-byte core header included),
// compression and row order, including ones that are wrong on purpose (every
// field can be overridden after building).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace bmp_test {

struct BmpLayout {
  int headerSize = 40;  // 12 (core), 40, 108 or 124 (or anything, to test refusal)
  int width = 4;
  int height = 3;
  bool topDown = false;
  int bitCount = 8;
  std::uint32_t compression = BI_RGB;
  std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};  // written for BI_BITFIELDS
  std::optional<std::uint32_t> colorsUsed;  // biClrUsed; default 0
  std::vector<RGBQUAD> colors;              // written colour table; default: a ramp of 2^bitCount (indexed only)
  std::vector<std::uint32_t> pixels;        // raw values, row-major from the top-left; default: a pattern
  std::vector<std::uint8_t> rle;            // BI_RLE8 and BI_RLE4: the data written in place of the pixels
  std::optional<std::uint32_t> imageSize;   // biSizeImage; default: the bytes of the pixels or RLE data
  std::uint32_t gapBeforePixels = 0;        // file only: bytes between the colour table and the pixels
};

// A file of run-length encoded pixels: BI_RLE8 at 8 bits, BI_RLE4 at 4.
inline BmpLayout RleLayout(std::uint32_t compression, int width, int height, std::vector<std::uint8_t> data) {
  BmpLayout layout;
  layout.compression = compression;
  layout.bitCount = compression == BI_RLE8 ? 8 : 4;
  layout.width = width;
  layout.height = height;
  layout.rle = std::move(data);
  return layout;
}

// A BI_BITFIELDS file with these channel masks.
inline BmpLayout MaskedLayout(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                              int header = 40) {
  BmpLayout layout;
  layout.bitCount = bits;
  layout.headerSize = header;
  layout.compression = BI_BITFIELDS;
  layout.masks[0] = red;
  layout.masks[1] = green;
  layout.masks[2] = blue;
  return layout;
}

inline bool IsCoreHeader(const BmpLayout& layout) { return layout.headerSize == 12; }
inline bool IsRle(const BmpLayout& layout) { return layout.compression == BI_RLE8 || layout.compression == BI_RLE4; }

inline std::int64_t Stride(int width, int bitCount) { return (std::int64_t{width} * bitCount + 31) / 32 * 4; }

inline std::vector<RGBQUAD> RampColors(int count) {
  std::vector<RGBQUAD> colors;
  for (int i = 0; i < count; ++i) {
    colors.push_back(RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), static_cast<BYTE>(i), 0});
  }
  return colors;
}

// The default picture: value at (x, y) from a pattern that fits the depth.
inline std::uint32_t PatternValue(int bitCount, int x, int y) {
  const std::uint32_t v = static_cast<std::uint32_t>(x * 31 + y * 17 + x * y);
  if (bitCount >= 24) return (v * 2654435761u) & (bitCount == 24 ? 0xFFFFFFu : 0xFFFFFFFFu);
  if (bitCount == 16) return (v * 2654435761u) >> 16;
  return v & ((1u << bitCount) - 1);
}

inline void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::vector<RGBQUAD> ColorsOf(const BmpLayout& layout) {
  if (!layout.colors.empty() || layout.bitCount > 8) return layout.colors;
  return RampColors(1 << layout.bitCount);
}

inline std::vector<std::uint32_t> PixelsOf(const BmpLayout& layout) {
  if (!layout.pixels.empty()) return layout.pixels;
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x) pixels.push_back(PatternValue(layout.bitCount, x, y));
  return pixels;
}

inline std::vector<std::uint8_t> PixelBytes(const BmpLayout& layout);

// A core header and its table of RGB triples.
inline std::vector<std::uint8_t> CoreHeaderAndTable(const BmpLayout& layout) {
  std::vector<std::uint8_t> out(12, 0);
  PutU32(out, 0, 12);
  PutU16(out, 4, static_cast<std::uint32_t>(layout.width));
  PutU16(out, 6, static_cast<std::uint32_t>(layout.height));
  PutU16(out, 8, 1);
  PutU16(out, 10, static_cast<std::uint32_t>(layout.bitCount));
  for (const RGBQUAD& c : ColorsOf(layout)) {
    out.push_back(c.rgbBlue);
    out.push_back(c.rgbGreen);
    out.push_back(c.rgbRed);
  }
  return out;
}

// Header, masks (40-byte BI_BITFIELDS only), colour table and pixels.
inline std::vector<std::uint8_t> PackedHeaderAndTable(const BmpLayout& layout) {
  if (IsCoreHeader(layout)) return CoreHeaderAndTable(layout);
  const std::size_t headerSize = static_cast<std::size_t>(layout.headerSize < 16 ? 40 : layout.headerSize);
  std::vector<std::uint8_t> out(headerSize, 0);
  PutU32(out, 0, static_cast<std::uint32_t>(layout.headerSize));
  PutU32(out, 4, static_cast<std::uint32_t>(layout.width));
  PutU32(out, 8, static_cast<std::uint32_t>(layout.topDown ? -layout.height : layout.height));
  PutU16(out, 12, 1);
  PutU16(out, 14, static_cast<std::uint32_t>(layout.bitCount));
  PutU32(out, 16, layout.compression);
  PutU32(out, 20, layout.imageSize.value_or(static_cast<std::uint32_t>(PixelBytes(layout).size())));
  PutU32(out, 24, 3779);
  PutU32(out, 28, 3779);
  PutU32(out, 32, layout.colorsUsed.value_or(0));
  if (headerSize >= 56) {
    for (int i = 0; i < 3; ++i) PutU32(out, 40 + 4 * i, layout.masks[i]);
    PutU32(out, 56, 0x73524742u);  // 'sRGB'
  }
  if (layout.compression == BI_BITFIELDS && headerSize == 40) {
    out.resize(out.size() + 12);
    for (int i = 0; i < 3; ++i) PutU32(out, 40 + 4 * i, layout.masks[i]);
  }
  for (const RGBQUAD& c : ColorsOf(layout)) {
    out.push_back(c.rgbBlue);
    out.push_back(c.rgbGreen);
    out.push_back(c.rgbRed);
    out.push_back(c.rgbReserved);
  }
  return out;
}

inline std::vector<std::uint8_t> PixelBytes(const BmpLayout& layout) {
  if (IsRle(layout)) return layout.rle;
  const std::int64_t stride = Stride(layout.width, layout.bitCount);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride * layout.height), 0);
  const auto pixels = PixelsOf(layout);
  for (int y = 0; y < layout.height; ++y) {
    const int stored = layout.topDown ? y : layout.height - 1 - y;
    std::uint8_t* row = out.data() + static_cast<std::size_t>(stored * stride);
    for (int x = 0; x < layout.width; ++x) {
      const std::uint32_t v = pixels[static_cast<std::size_t>(y * layout.width + x)];
      switch (layout.bitCount) {
        case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 0xF) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<std::uint8_t>(v); break;
        case 16: for (int i = 0; i < 2; ++i) row[x * 2 + i] = static_cast<std::uint8_t>(v >> (8 * i)); break;
        case 24: for (int i = 0; i < 3; ++i) row[x * 3 + i] = static_cast<std::uint8_t>(v >> (8 * i)); break;
        case 32: for (int i = 0; i < 4; ++i) row[x * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i)); break;
        default: break;
      }
    }
  }
  return out;
}

inline std::vector<std::uint8_t> PackedDib(const BmpLayout& layout) {
  auto out = PackedHeaderAndTable(layout);
  const auto pixels = PixelBytes(layout);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

inline std::vector<std::uint8_t> BitmapFile(const BmpLayout& layout) {
  const auto head = PackedHeaderAndTable(layout);
  const auto pixels = PixelBytes(layout);
  std::vector<std::uint8_t> out(14, 0);
  out[0] = 'B';
  out[1] = 'M';
  const std::size_t offBits = 14 + head.size() + layout.gapBeforePixels;
  PutU32(out, 2, static_cast<std::uint32_t>(offBits + pixels.size()));
  PutU32(out, 10, static_cast<std::uint32_t>(offBits));
  out.insert(out.end(), head.begin(), head.end());
  out.resize(offBits, 0xEE);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// The packed DIB inside a bitmap file, as a resource compiler stores it.
inline std::vector<std::uint8_t> WithoutFileHeader(const std::vector<std::uint8_t>& file) {
  return std::vector<std::uint8_t>(file.begin() + 14, file.end());
}

}  // namespace bmp_test
