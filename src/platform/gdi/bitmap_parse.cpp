#include "gdi/bitmap_parse.h"

#include "gdi/byte_reader.h"
#include "gdi/dib_header.h"
#include "gdi/rle_decode.h"

#include <algorithm>

namespace platform::gdi {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;

// Entries the bytes do not reach read as 0, as the platform's mapped file
// shows them; only a file's table can reach past its end, since a packed
// DIB's pixels follow its table.
std::vector<RGBQUAD> ReadColorTable(const ByteReader& in, const DibHeader& header) {
  std::vector<RGBQUAD> colors(static_cast<std::size_t>(header.colorCount));
  std::uint64_t at = header.tableAt;
  for (RGBQUAD& color : colors) {
    color.rgbBlue = in.ByteOrZero(at);
    color.rgbGreen = in.ByteOrZero(at + 1);
    color.rgbRed = in.ByteOrZero(at + 2);
    color.rgbReserved = header.entrySize == 4 ? in.ByteOrZero(at + 3) : 0;
    at += static_cast<std::uint64_t>(header.entrySize);
  }
  return colors;
}

bool IsRle(const DibHeader& header) { return header.compression == BI_RLE8 || header.compression == BI_RLE4; }

// Parses the DIB whose header starts at headerAt. pixelsAt is where its
// pixels start, or nullopt when they follow the colour table (packed DIB).
std::optional<Dib> ParseDibAt(const ByteReader& in, std::uint64_t headerAt, std::optional<std::uint64_t> pixelsAt) {
  const auto header = ReadDibHeader(in, headerAt);
  if (!header) return std::nullopt;
  const auto stride = DibStride(header->width, header->bitCount);
  if (!stride || header->height > kMaxDibPixelBytes / *stride) return std::nullopt;

  std::uint64_t start = header->TableEnd();
  if (pixelsAt) {
    if (*pixelsAt < header->tableAt) return std::nullopt;  // inside the header or its masks
    start = *pixelsAt;
  } else if (!in.Holds(header->tableAt, start - header->tableAt)) {
    return std::nullopt;
  }
  // The data must all be there before the picture is made.
  const std::uint64_t dataBytes =
      IsRle(*header) ? header->imageSize : static_cast<std::uint64_t>(*stride) * static_cast<std::uint64_t>(header->height);
  if (dataBytes == 0 || !in.Holds(start, dataBytes)) return std::nullopt;

  auto dib = MakeBlankDib(header->width, header->height, header->bitCount, header->topDown);
  if (!dib) return std::nullopt;
  if (header->bitCount <= 8) dib->colors = ReadColorTable(in, *header);
  if (header->bitCount > 8) dib->masks = header->masks;
  const auto data = in.Span(start, dataBytes);
  if (IsRle(*header)) {
    DecodeRle(data, *dib);
  } else {
    std::copy(data.begin(), data.end(), dib->bits.begin());
  }
  return dib;
}

}  // namespace

std::optional<Dib> ParsePackedDib(std::span<const std::uint8_t> bytes) {
  return ParseDibAt(ByteReader(bytes), 0, std::nullopt);
}

std::optional<Dib> ParseBitmapFile(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  if (!in.Holds(0, kFileHeaderSize) || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  return ParseDibAt(in, kFileHeaderSize, *in.U32(10));
}

}  // namespace platform::gdi
