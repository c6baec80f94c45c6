/*
 * Creates, reads, writes and scales uncompressed pictures of 1 to 32 bits per pixel. MakeBlankDib
 * sizes the buffer from DibStride, and the pixel accessors depend on that layout without checking
 * bounds, so x and y must lie inside the picture. RowStart hides the stored row order, which lets
 * callers count y from the top in both cases.
 */
#include "gdi/dib.h"

#include <new>

namespace platform::gdi {

// Every size is worked out in 64 bits and held to the pixel limit first, so
// that rows and pictures always fit an int.
std::optional<int> DibStride(std::int64_t width, int bitCount) {
  // At 1 bit a byte holds eight pixels, so a wider row could not fit the limit at any depth; the
  // bound also keeps the product below from overflowing.
  if (width < 1 || width > kMaxDibPixelBytes * 8) return std::nullopt;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return std::nullopt;
  }
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 gives
  // 4 words, so 16 bytes.
  const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
  if (stride > kMaxDibPixelBytes) return std::nullopt;
  return static_cast<int>(stride);
}

std::optional<Dib> MakeBlankDib(std::int64_t width, std::int64_t height, int bitCount, bool topDown) {
  const auto stride = DibStride(width, bitCount);
  // Dividing the limit by the stride tests the total size without multiplying by a height not yet
  // bounded.
  if (!stride || height < 1 || height > kMaxDibPixelBytes / *stride) return std::nullopt;
  Dib dib;
  dib.width = static_cast<int>(width);
  dib.height = static_cast<int>(height);
  dib.bitCount = bitCount;
  dib.topDown = topDown;
  dib.stride = *stride;
  dib.masks = bitCount == 16 ? kMasks555 : kMasks888;
  try {
    dib.bits.assign(static_cast<std::size_t>(std::int64_t{*stride} * height), 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return dib;
}

namespace {
std::size_t RowStart(const Dib& dib, int y) {
  // In a bottom-up picture of height 10, y = 0 is stored row 9.
  const int stored = dib.topDown ? y : dib.height - 1 - y;
  return static_cast<std::size_t>(stored) * static_cast<std::size_t>(dib.stride);
}
}  // namespace

std::uint32_t ReadDibPixel(const Dib& dib, int x, int y) {
  const BYTE* row = dib.bits.data() + RowStart(dib, y);
  const auto ux = static_cast<std::size_t>(x);
  switch (dib.bitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      return (row[ux >> 3] >> (7 - (ux & 7))) & 1u;
    case 4:
      return (row[ux >> 1] >> ((ux & 1) ? 0 : 4)) & 0xFu;
    case 8:
      return row[ux];
    case 16: {
      const BYTE* p = row + ux * 2;
      return p[0] | (std::uint32_t{p[1]} << 8);
    }
    case 24: {
      const BYTE* p = row + ux * 3;
      return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    }
    default: {
      const BYTE* p = row + ux * 4;
      return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    }
  }
}

void WriteDibPixel(Dib& dib, int x, int y, std::uint32_t value) {
  BYTE* row = dib.bits.data() + RowStart(dib, y);
  const auto ux = static_cast<std::size_t>(x);
  switch (dib.bitCount) {
    case 1: {
      const unsigned shift = 7 - (ux & 7);
      // Clears only this pixel's bit before setting it, since the byte is shared with up to seven
      // neighbours.
      row[ux >> 3] = static_cast<BYTE>((row[ux >> 3] & ~(1u << shift)) | ((value & 1u) << shift));
      break;
    }
    case 4: {
      const unsigned shift = (ux & 1) ? 0 : 4;
      row[ux >> 1] = static_cast<BYTE>((row[ux >> 1] & ~(0xFu << shift)) | ((value & 0xFu) << shift));
      break;
    }
    case 8:
      row[ux] = static_cast<BYTE>(value);
      break;
    case 16: {
      BYTE* p = row + ux * 2;
      p[0] = static_cast<BYTE>(value);
      p[1] = static_cast<BYTE>(value >> 8);
      break;
    }
    case 24: {
      BYTE* p = row + ux * 3;
      p[0] = static_cast<BYTE>(value);
      p[1] = static_cast<BYTE>(value >> 8);
      p[2] = static_cast<BYTE>(value >> 16);
      break;
    }
    default: {
      BYTE* p = row + ux * 4;
      p[0] = static_cast<BYTE>(value);
      p[1] = static_cast<BYTE>(value >> 8);
      p[2] = static_cast<BYTE>(value >> 16);
      p[3] = static_cast<BYTE>(value >> 24);
      break;
    }
  }
}

std::optional<Dib> ScaleDib(const Dib& dib, std::int64_t width, std::int64_t height) {
  auto scaled = MakeBlankDib(width, height, dib.bitCount, dib.topDown);
  if (!scaled) return std::nullopt;
  // Raw values are copied untranslated, so they need the same colours and masks to look the same.
  scaled->colors = dib.colors;
  scaled->masks = dib.masks;
  for (int y = 0; y < scaled->height; ++y) {
    // Takes the nearest source row, rounding down: from 4 rows to 2, y = 1 reads row 2. As y stays
    // below height, the result stays below dib.height.
    const int sy = static_cast<int>(std::int64_t{y} * dib.height / height);
    for (int x = 0; x < scaled->width; ++x) {
      const int sx = static_cast<int>(std::int64_t{x} * dib.width / width);
      WriteDibPixel(*scaled, x, y, ReadDibPixel(dib, sx, sy));
    }
  }
  return scaled;
}

}  // namespace platform::gdi
