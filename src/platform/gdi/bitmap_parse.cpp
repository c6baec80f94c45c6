#include "gdi/bitmap_parse.h"

#include <algorithm>

namespace platform::gdi {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;

// Little-endian reads that fail instead of leaving the span.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }
  bool Holds(std::uint64_t offset, std::uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    if (!Holds(offset, 4)) return std::nullopt;
    const std::uint8_t* p = bytes_.data() + offset;
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  }
  std::optional<std::uint16_t> U16(std::uint64_t offset) const {
    if (!Holds(offset, 2)) return std::nullopt;
    const std::uint8_t* p = bytes_.data() + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  const std::uint8_t* At(std::uint64_t offset) const { return bytes_.data() + offset; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Two's complement view of a stored LONG without relying on a narrowing cast.
std::int64_t AsSigned32(std::uint32_t value) {
  return value >= 0x80000000u ? static_cast<std::int64_t>(value) - (std::int64_t{1} << 32)
                              : static_cast<std::int64_t>(value);
}

bool StandardMasks(const Bytes& in, std::uint64_t at) {
  const auto red = in.U32(at), green = in.U32(at + 4), blue = in.U32(at + 8);
  return red && green && blue && *red == 0x00FF0000u && *green == 0x0000FF00u && *blue == 0x000000FFu;
}

// Parses the DIB whose info header starts at headerAt. pixelsAt is where its
// pixels start, or nullopt when they follow the colour table (packed DIB).
std::optional<Dib> ParseDibAt(const Bytes& in, std::uint64_t headerAt, std::optional<std::uint64_t> pixelsAt) {
  const auto headerSize = in.U32(headerAt);
  if (!headerSize || (*headerSize != 40 && *headerSize != 108 && *headerSize != 124)) return std::nullopt;
  if (!in.Holds(headerAt, *headerSize)) return std::nullopt;

  const std::int64_t width = AsSigned32(*in.U32(headerAt + 4));
  const std::int64_t storedHeight = AsSigned32(*in.U32(headerAt + 8));
  const std::uint16_t planes = *in.U16(headerAt + 12);
  const std::uint16_t bitCount = *in.U16(headerAt + 14);
  const std::uint32_t compression = *in.U32(headerAt + 16);
  const std::uint32_t colorsUsed = *in.U32(headerAt + 32);

  if (planes != 1) return std::nullopt;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return std::nullopt;
  const bool topDown = storedHeight < 0;
  const std::int64_t height = topDown ? -storedHeight : storedHeight;
  if (width < 1 || width > kMaxDibDimension || height < 1 || height > kMaxDibDimension) return std::nullopt;

  // A 40-byte header keeps its BI_BITFIELDS masks after it; the longer
  // headers hold them at the same offset inside the header.
  std::uint64_t masksSize = 0;
  if (compression == BI_BITFIELDS) {
    if (bitCount != 32) return std::nullopt;
    if (*headerSize == 40) masksSize = 12;
    if (!StandardMasks(in, headerAt + 40)) return std::nullopt;
  } else if (compression != BI_RGB) {
    return std::nullopt;
  }

  std::uint64_t colorCount = colorsUsed;
  if (bitCount <= 8) {
    const std::uint64_t limit = std::uint64_t{1} << bitCount;
    colorCount = colorsUsed == 0 ? limit : std::min<std::uint64_t>(colorsUsed, limit);
  }
  const std::uint64_t tableAt = headerAt + *headerSize + masksSize;
  const std::uint64_t tableBytes = colorCount * 4;
  if (!in.Holds(tableAt, tableBytes)) return std::nullopt;
  const std::uint64_t tableEnd = tableAt + tableBytes;

  const auto stride = DibStride(width, bitCount);
  if (!stride) return std::nullopt;
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(*stride) * static_cast<std::uint64_t>(height);
  if (pixelBytes > static_cast<std::uint64_t>(kMaxDibPixelBytes)) return std::nullopt;
  const std::uint64_t pixelsStart = pixelsAt.value_or(tableEnd);
  if (pixelsStart < tableEnd || !in.Holds(pixelsStart, pixelBytes)) return std::nullopt;

  auto dib = MakeBlankDib(width, height, bitCount, topDown);
  if (!dib) return std::nullopt;
  if (bitCount <= 8) {
    dib->colors.resize(static_cast<std::size_t>(colorCount));
    for (std::size_t i = 0; i < dib->colors.size(); ++i) {
      const std::uint8_t* q = in.At(tableAt + i * 4);
      dib->colors[i] = RGBQUAD{q[0], q[1], q[2], q[3]};
    }
  }
  std::copy_n(in.At(pixelsStart), static_cast<std::size_t>(pixelBytes), dib->bits.begin());
  return dib;
}

}  // namespace

std::optional<Dib> ParsePackedDib(std::span<const std::uint8_t> bytes) {
  return ParseDibAt(Bytes(bytes), 0, std::nullopt);
}

std::optional<Dib> ParseBitmapFile(std::span<const std::uint8_t> bytes) {
  const Bytes in(bytes);
  if (!in.Holds(0, kFileHeaderSize) || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  return ParseDibAt(in, kFileHeaderSize, *in.U32(10));
}

}  // namespace platform::gdi
