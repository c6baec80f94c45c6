// The bitmap parser: what it accepts, read back pixel for pixel, and that
// every malformed input is refused without reading outside it.
#include "gdi/bitmap_parse.h"

#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bmp_test::BitmapFile;
using bmp_test::BmpLayout;
using bmp_test::PackedDib;
using platform::gdi::Dib;
using platform::gdi::ParseBitmapFile;
using platform::gdi::ParsePackedDib;
using platform::gdi::ReadDibPixel;

void ExpectPictureOf(const BmpLayout& layout, const Dib& dib) {
  ASSERT_EQ(dib.width, layout.width);
  ASSERT_EQ(dib.height, layout.height);
  EXPECT_EQ(dib.bitCount, layout.bitCount);
  EXPECT_EQ(dib.topDown, layout.topDown);
  EXPECT_EQ(dib.stride % 4, 0);
  const auto colors = bmp_test::ColorsOf(layout);
  if (layout.bitCount <= 8) {
    ASSERT_EQ(dib.colors.size(), colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
      EXPECT_EQ(dib.colors[i].rgbRed, colors[i].rgbRed) << "entry " << i;
      EXPECT_EQ(dib.colors[i].rgbGreen, colors[i].rgbGreen) << "entry " << i;
      EXPECT_EQ(dib.colors[i].rgbBlue, colors[i].rgbBlue) << "entry " << i;
    }
  }
  const auto pixels = bmp_test::PixelsOf(layout);
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      ASSERT_EQ(ReadDibPixel(dib, x, y), pixels[static_cast<std::size_t>(y * layout.width + x)]) << x << "," << y;
    }
  }
}

struct Format {
  int bitCount;
  int headerSize;
  bool topDown;
  std::uint32_t compression = BI_RGB;
};

std::string FormatName(const testing::TestParamInfo<Format>& info) {
  const Format& f = info.param;
  return std::to_string(f.bitCount) + "bit_header" + std::to_string(f.headerSize) + (f.topDown ? "_topdown" : "_bottomup") +
         (f.compression == BI_BITFIELDS ? "_bitfields" : "");
}

std::vector<Format> AllFormats() {
  std::vector<Format> formats;
  for (int bits : {1, 4, 8, 24, 32})
    for (int header : {40, 108, 124})
      for (bool topDown : {false, true}) formats.push_back({bits, header, topDown});
  for (int header : {40, 108, 124}) formats.push_back({32, header, false, BI_BITFIELDS});
  return formats;
}

class AcceptedFormat : public testing::TestWithParam<Format> {
 protected:
  BmpLayout Layout() const {
    BmpLayout layout;
    layout.bitCount = GetParam().bitCount;
    layout.headerSize = GetParam().headerSize;
    layout.topDown = GetParam().topDown;
    layout.compression = GetParam().compression;
    layout.width = 13;  // odd, so rows need padding at every depth below 32
    layout.height = 5;
    return layout;
  }
};

TEST_P(AcceptedFormat, FileReadsBackPixelForPixel) {
  const BmpLayout layout = Layout();
  const auto dib = ParseBitmapFile(BitmapFile(layout));
  ASSERT_TRUE(dib.has_value());
  ExpectPictureOf(layout, *dib);
}

TEST_P(AcceptedFormat, PackedDibReadsBackPixelForPixel) {
  const BmpLayout layout = Layout();
  const auto dib = ParsePackedDib(PackedDib(layout));
  ASSERT_TRUE(dib.has_value());
  ExpectPictureOf(layout, *dib);
}

// Every prefix of a valid file or resource is refused, the whole is taken:
// nothing beyond the bytes given is ever read (ASan checks the reads).
TEST_P(AcceptedFormat, EveryTruncationIsRefused) {
  const BmpLayout layout = Layout();
  const auto file = BitmapFile(layout);
  const auto packed = PackedDib(layout);
  for (std::size_t length = 0; length < file.size(); ++length) {
    const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_FALSE(ParseBitmapFile(prefix).has_value()) << "file cut to " << length << " of " << file.size();
  }
  for (std::size_t length = 0; length < packed.size(); ++length) {
    const std::vector<std::uint8_t> prefix(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_FALSE(ParsePackedDib(prefix).has_value()) << "resource cut to " << length << " of " << packed.size();
  }
  EXPECT_TRUE(ParseBitmapFile(file).has_value());
  EXPECT_TRUE(ParsePackedDib(packed).has_value());
}

INSTANTIATE_TEST_SUITE_P(Formats, AcceptedFormat, testing::ValuesIn(AllFormats()), FormatName);

TEST(BitmapParse, FilePixelsStartAtTheirOffsetNotAfterTheTable) {
  BmpLayout layout;
  layout.gapBeforePixels = 10;
  const auto dib = ParseBitmapFile(BitmapFile(layout));
  ASSERT_TRUE(dib.has_value());
  ExpectPictureOf(layout, *dib);
}

TEST(BitmapParse, TrailingBytesAreIgnored) {
  BmpLayout layout;
  auto file = BitmapFile(layout);
  file.resize(file.size() + 100, 0xAB);
  auto packed = PackedDib(layout);
  packed.resize(packed.size() + 3, 0xAB);
  EXPECT_TRUE(ParseBitmapFile(file).has_value());
  EXPECT_TRUE(ParsePackedDib(packed).has_value());
}

TEST(BitmapParse, ColorsUsedBelowTheLimitSizesTheTable) {
  BmpLayout layout;
  layout.bitCount = 8;
  layout.colors = bmp_test::RampColors(16);
  layout.colorsUsed = 16;
  for (auto& v : layout.pixels = bmp_test::PixelsOf(layout)) v &= 0xF;
  const auto dib = ParsePackedDib(PackedDib(layout));
  ASSERT_TRUE(dib.has_value());
  EXPECT_EQ(dib->colors.size(), 16u);
  ExpectPictureOf(layout, *dib);
}

// A count above what the depth can index is limited to it, and the pixels of
// a packed DIB follow the limited table.
TEST(BitmapParse, ColorsUsedAboveTheDepthIsLimited) {
  struct Case {
    int bitCount;
    std::uint32_t colorsUsed;
  };
  for (const Case c : {Case{1, 3}, Case{4, 17}, Case{4, 300}, Case{8, 257}, Case{8, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits, biClrUsed " + std::to_string(c.colorsUsed));
    BmpLayout layout;
    layout.bitCount = c.bitCount;
    layout.colorsUsed = c.colorsUsed;
    const auto packed = ParsePackedDib(PackedDib(layout));
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed->colors.size(), std::size_t{1} << c.bitCount);
    ExpectPictureOf(layout, *packed);
    const auto file = ParseBitmapFile(BitmapFile(layout));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->colors.size(), std::size_t{1} << c.bitCount);
  }
}

TEST(BitmapParse, DirectColorSkipsAnOptionalColorTable) {
  for (int bits : {24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    BmpLayout layout;
    layout.bitCount = bits;
    layout.colors = bmp_test::RampColors(3);
    layout.colorsUsed = 3;
    const auto dib = ParsePackedDib(PackedDib(layout));
    ASSERT_TRUE(dib.has_value());
    EXPECT_TRUE(dib->colors.empty());
    ExpectPictureOf(layout, *dib);
  }
}

// Writes a 32-bit little-endian value over bytes of an otherwise valid input.
std::vector<std::uint8_t> With32(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  bmp_test::PutU32(bytes, at, value);
  return bytes;
}
std::vector<std::uint8_t> With16(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  bmp_test::PutU16(bytes, at, value);
  return bytes;
}

TEST(BitmapParse, MalformedHeadersAreRefused) {
  BmpLayout small;
  const auto file = BitmapFile(small);  // info header at 14
  BmpLayout bitfields24;
  bitfields24.bitCount = 24;
  bitfields24.compression = BI_BITFIELDS;
  BmpLayout oddMasks;
  oddMasks.bitCount = 32;
  oddMasks.compression = BI_BITFIELDS;
  oddMasks.masks[0] = 0x000000FFu;
  oddMasks.masks[2] = 0x00FF0000u;
  BmpLayout oddMasksV5 = oddMasks;
  oddMasksV5.headerSize = 124;

  const struct {
    const char* label;
    std::vector<std::uint8_t> bytes;
    bool fileOnly;  // a fault of the file header: the packed DIB inside is fine
  } cases[] = {
      {"empty", {}, true},
      {"not BM", With16(file, 0, 'B' | ('A' << 8)), true},
      {"file header only", std::vector<std::uint8_t>(file.begin(), file.begin() + 14), true},
      {"core header (12 bytes)", With32(file, 14, 12), false},
      {"header size 0", With32(file, 14, 0), false},
      {"header size 64", With32(file, 14, 64), false},
      {"header size 41", With32(file, 14, 41), false},
      {"header size beyond the file", With32(file, 14, 0x7FFFFFF0u), false},
      {"planes 0", With16(file, 14 + 12, 0), false},
      {"planes 2", With16(file, 14 + 12, 2), false},
      {"0 bits", With16(file, 14 + 14, 0), false},
      {"2 bits", With16(file, 14 + 14, 2), false},
      {"16 bits", With16(file, 14 + 14, 16), false},
      {"48 bits", With16(file, 14 + 14, 48), false},
      {"BI_RLE8", With32(file, 14 + 16, 1), false},
      {"BI_RLE4", With32(file, 14 + 16, 2), false},
      {"BI_JPEG", With32(file, 14 + 16, 4), false},
      {"BI_BITFIELDS at 8 bits", With32(file, 14 + 16, BI_BITFIELDS), false},
      {"BI_BITFIELDS at 24 bits", BitmapFile(bitfields24), false},
      {"BI_BITFIELDS with other masks", BitmapFile(oddMasks), false},
      {"BI_BITFIELDS with other masks, 124-byte header", BitmapFile(oddMasksV5), false},
      {"width 0", With32(file, 14 + 4, 0), false},
      {"width -1", With32(file, 14 + 4, 0xFFFFFFFFu), false},
      {"width 32769", With32(file, 14 + 4, 32769), false},
      {"width 2^31-1", With32(file, 14 + 4, 0x7FFFFFFFu), false},
      {"width -2^31", With32(file, 14 + 4, 0x80000000u), false},
      {"height 0", With32(file, 14 + 8, 0), false},
      {"height 32769", With32(file, 14 + 8, 32769), false},
      {"height -32769", With32(file, 14 + 8, static_cast<std::uint32_t>(-32769)), false},
      {"height -2^31", With32(file, 14 + 8, 0x80000000u), false},
      {"width larger than the pixels", With32(file, 14 + 4, 5), false},
      {"height larger than the pixels", With32(file, 14 + 8, 4), false},
      {"pixels offset past the end", With32(file, 10, static_cast<std::uint32_t>(file.size())), true},
      {"pixels offset 2^32-1", With32(file, 10, 0xFFFFFFFFu), true},
      {"pixels offset inside the colour table", With32(file, 10, 14 + 40 + 4), true},
      {"pixels offset 0", With32(file, 10, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(ParseBitmapFile(c.bytes).has_value());
    if (!c.fileOnly) {
      EXPECT_FALSE(ParsePackedDib(bmp_test::WithoutFileHeader(c.bytes)).has_value());
    }
  }
}

// Dimensions whose row or image size overflow 32 bits, or exceed what GDI
// holds, are refused from the header alone: no allocation is attempted.
TEST(BitmapParse, OverflowingDimensionsAreRefused) {
  const struct {
    const char* label;
    std::uint32_t width, height;
    int bits;
  } cases[] = {
      {"32768 x 32768 x 32 bits (4 GiB)", 32768, 32768, 32},
      {"32768 x 32768 x 24 bits", 32768, 32768, 24},
      {"32768 x 32768 x 8 bits (1 GiB)", 32768, 32768, 8},
      {"row of 2^31-1 at 32 bits", 0x7FFFFFFFu, 1, 32},
      {"2^16+1 square", 65537, 65537, 1},
      {"top-down -2^31", 1, 0x80000000u, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BmpLayout layout;
    layout.bitCount = c.bits;
    auto packed = PackedDib(layout);
    bmp_test::PutU32(packed, 4, c.width);
    bmp_test::PutU32(packed, 8, c.height);
    EXPECT_FALSE(ParsePackedDib(packed).has_value());
  }
}

TEST(BitmapParse, LargestAcceptedDimensionsNeedAllTheirPixels) {
  BmpLayout layout;
  layout.bitCount = 1;
  layout.width = 32768;
  layout.height = 1;
  layout.pixels.assign(32768, 1);
  EXPECT_TRUE(ParsePackedDib(PackedDib(layout)).has_value());
  layout.width = 1;
  layout.height = 32768;
  layout.pixels.assign(32768, 0);
  EXPECT_TRUE(ParsePackedDib(PackedDib(layout)).has_value());
}

}  // namespace
