#include "ddraw/palette_convert.h"

#include "host/picture/pixel_format.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace platform {
namespace {

std::uint32_t* OutRow(std::uint32_t* out, int outPitchBytes, int row) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) +
                                          static_cast<std::ptrdiff_t>(outPitchBytes) * row);
}

}  // namespace

// The hosts' one colour-to-pixel conversion, with each channel's byte at
// its shift (a shift that leaves no room for a byte leaves the channel out).
std::uint32_t PackPixel(const PALETTEENTRY& entry, const PixelLayout32& layout) {
  const auto byteAt = [](int shift) { return shift >= 0 && shift <= 24 ? 0xFFu << shift : 0u; };
  const desktop::PixelFormat format{byteAt(layout.redShift), byteAt(layout.greenShift), byteAt(layout.blueShift),
                                    layout.constantBits, 32};
  return desktop::PixelOf(entry, format);
}

struct PaletteConverter::Tables {
  bool built = false;
  std::array<PALETTEENTRY, 256> colours{};  // the palette the tables were built from
  std::array<std::uint32_t, 256> single{};
  // pairs[a | b << 8]: pixel a in the low half, pixel b in the high half, so
  // one 64-bit store writes both in memory order on a little-endian machine.
  std::vector<std::uint64_t> pairs = std::vector<std::uint64_t>(65536);

  void BuildFrom(const PALETTEENTRY* palette, const PixelLayout32& layout) {
    std::memcpy(colours.data(), palette, sizeof colours);
    for (int i = 0; i < 256; ++i) single[i] = PackPixel(palette[i], layout);
    for (int high = 0; high < 256; ++high) {
      const std::uint64_t upper = std::uint64_t{single[high]} << 32;
      std::uint64_t* row = &pairs[static_cast<std::size_t>(high) << 8];
      for (int low = 0; low < 256; ++low) row[low] = upper | single[low];
    }
    built = true;
  }

  // peFlags does not reach the pixels, so a change of flags alone keeps the
  // tables.
  bool Matches(const PALETTEENTRY* palette) const {
    for (int i = 0; i < 256; ++i)
      if (palette[i].peRed != colours[i].peRed || palette[i].peGreen != colours[i].peGreen ||
          palette[i].peBlue != colours[i].peBlue)
        return false;
    return true;
  }
};

PaletteConverter::PaletteConverter(PixelLayout32 layout) : layout_(layout), tables_(std::make_unique<Tables>()) {}
PaletteConverter::~PaletteConverter() = default;

void PaletteConverter::Convert(const std::uint8_t* indices, int width, int height, int pitch,
                               const PALETTEENTRY* palette, std::uint32_t* out, int outPitchBytes) {
  if (width <= 0 || height <= 0) return;
  Tables& t = *tables_;
  if (!t.built || !t.Matches(palette)) t.BuildFrom(palette, layout_);
  static_assert(sizeof(std::uint64_t) == 2 * sizeof(std::uint32_t));
  const std::uint64_t* pairs = t.pairs.data();
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* src = indices + static_cast<std::ptrdiff_t>(pitch) * row;
    std::uint32_t* dst = OutRow(out, outPitchBytes, row);
    int x = 0;
    // The pair table's halves are in little-endian memory order.
    if constexpr (std::endian::native == std::endian::little) {
      for (; x + 8 <= width; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, src + x, sizeof eight);
        const std::uint64_t p0 = pairs[eight & 0xFFFF];
        const std::uint64_t p1 = pairs[(eight >> 16) & 0xFFFF];
        const std::uint64_t p2 = pairs[(eight >> 32) & 0xFFFF];
        const std::uint64_t p3 = pairs[eight >> 48];
        std::memcpy(dst + x, &p0, sizeof p0);
        std::memcpy(dst + x + 2, &p1, sizeof p1);
        std::memcpy(dst + x + 4, &p2, sizeof p2);
        std::memcpy(dst + x + 6, &p3, sizeof p3);
      }
    }
    for (; x < width; ++x) dst[x] = t.single[src[x]];
  }
}

void ConvertIndicesReference(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette,
                             const PixelLayout32& layout, std::uint32_t* out, int outPitchBytes) {
  for (int row = 0; row < height; ++row) {
    std::uint32_t* dst = OutRow(out, outPitchBytes, row);
    for (int x = 0; x < width; ++x)
      dst[x] = PackPixel(palette[indices[static_cast<std::ptrdiff_t>(pitch) * row + x]], layout);
  }
}

}  // namespace platform
