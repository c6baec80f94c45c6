/*
 * Turns the first bytes of a DIB into a checked DibHeader, or into nothing. The stored size field
 * picks one of two readers. The info reader takes in the raw fields, checks planes, size and
 * depth, lets SettleCompression choose the masks and shift the table offset, and counts the
 * colours last, once the depth is known to be valid.
 */
#include "gdi/dib_header.h"

#include <windows.h>

#include <algorithm>

namespace platform::gdi {
namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint64_t kMasksSize = 12;

// Two's complement view of a stored LONG without relying on a narrowing cast.
std::int64_t AsSigned32(std::uint32_t value) {
  // The subtraction is done in 64 bits: 0xFFFFFFFF gives 4294967295 - 4294967296 = -1.
  return value >= 0x80000000u ? static_cast<std::int64_t>(value) - (std::int64_t{1} << 32)
                              : static_cast<std::int64_t>(value);
}

std::uint64_t IndexedColors(int bitCount, std::uint32_t colorsUsed) {
  // At 4 bits the limit is 16, so a stored count of 0 or 300 gives 16, while 10 stays 10.
  const std::uint64_t limit = std::uint64_t{1} << bitCount;
  return colorsUsed == 0 ? limit : std::min<std::uint64_t>(colorsUsed, limit);
}

std::optional<DibHeader> ReadCoreHeader(const ByteReader& in, std::uint64_t at) {
  if (!in.Holds(at, kCoreHeaderSize)) return std::nullopt;
  DibHeader header;
  header.size = kCoreHeaderSize;
  header.width = *in.U16(at + 4);
  header.height = *in.U16(at + 6);
  header.bitCount = *in.U16(at + 10);
  if (*in.U16(at + 8) != 1 || header.width == 0 || header.height == 0) return std::nullopt;
  switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
      // This form stores no colour count, so the table is always full: 8 bits mean 256 entries of
      // 3 bytes, and TableEnd() is at + 12 + 768.
      header.colorCount = std::uint64_t{1} << header.bitCount;
      break;
    case 24:
      header.masks = kMasks888;
      break;
    default:
      return std::nullopt;
  }
  header.tableAt = at + kCoreHeaderSize;
  header.entrySize = 3;
  return header;
}

// Which compression goes with which depth and row order, and the masks of
// the direct-colour ones.
bool SettleCompression(const ByteReader& in, std::uint64_t at, DibHeader& header) {
  const int bits = header.bitCount;
  switch (header.compression) {
    case BI_RGB:
      if (bits == 16) header.masks = kMasks555;
      if (bits >= 24) header.masks = kMasks888;
      return true;
    case BI_RLE8:
      return bits == 8 && !header.topDown;
    case BI_RLE4:
      return bits == 4 && !header.topDown;
    case BI_BITFIELDS: {
      if (bits != 16 && bits != 32) return false;
      // After a 40-byte header these offsets lie past the bytes ReadInfoHeader checked, so each
      // read is tested here.
      const auto red = in.U32(at + 40), green = in.U32(at + 44), blue = in.U32(at + 48);
      if (!red || !green || !blue) return false;
      header.masks = ChannelMasks{*red, *green, *blue};
      // Separate masks push the table from at + 40 to at + 52; the longer headers already contain
      // them.
      if (header.size == kInfoHeaderSize) header.tableAt += kMasksSize;
      return MasksFit(header.masks, bits);
    }
    default:
      return false;
  }
}

std::optional<DibHeader> ReadInfoHeader(const ByteReader& in, std::uint64_t at, std::uint32_t size) {
  if (!in.Holds(at, size)) return std::nullopt;
  DibHeader header;
  header.size = size;
  header.width = AsSigned32(*in.U32(at + 4));
  const std::int64_t storedHeight = AsSigned32(*in.U32(at + 8));
  header.topDown = storedHeight < 0;
  // Negated in 64 bits, so the lowest stored height, -2147483648, becomes 2147483648 without
  // overflow.
  header.height = header.topDown ? -storedHeight : storedHeight;
  header.bitCount = *in.U16(at + 14);
  header.compression = *in.U32(at + 16);
  header.imageSize = *in.U32(at + 20);
  const std::uint32_t colorsUsed = *in.U32(at + 32);
  header.tableAt = at + size;

  if (*in.U16(at + 12) != 1 || header.width < 1 || header.height < 1) return std::nullopt;
  const int bits = header.bitCount;
  // Must precede SettleCompression, which takes BI_RGB at any depth, and the shift by the depth in
  // IndexedColors.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (!SettleCompression(in, at, header)) return std::nullopt;
  // A direct-colour count is not capped; TableEnd() multiplies in 64 bits, so even 4294967295
  // entries of 4 bytes do not overflow.
  header.colorCount = bits <= 8 ? IndexedColors(bits, colorsUsed) : colorsUsed;
  return header;
}

}  // namespace

std::optional<DibHeader> ReadDibHeader(const ByteReader& in, std::uint64_t at) {
  const auto size = in.U32(at);
  if (!size) return std::nullopt;
  if (*size == kCoreHeaderSize) return ReadCoreHeader(in, at);
  if (*size == kInfoHeaderSize || *size == 108 || *size == 124) return ReadInfoHeader(in, at, *size);
  return std::nullopt;
}

}  // namespace platform::gdi
