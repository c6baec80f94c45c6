// The bitmap parser: what it accepts, read back pixel for pixel, and that
// every malformed input is refused without reading outside it.
#include "gdi/bitmap_parse.h"

#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace {

using bmp_test::BitmapFile;
using bmp_test::BmpLayout;
using bmp_test::PackedDib;
using platform::gdi::Dib;
using platform::gdi::ParseBitmapFile;
using platform::gdi::ParsePackedDib;
using platform::gdi::ReadDibPixel;

// Checks a parsed bitmap against the layout its bytes were built from: sizes first, then masks or
// colour table according to depth, then every pixel. The sizes are asserted because the loops
// below index by them. A failed assertion leaves this helper only, and the calling test carries
// on.
void ExpectPictureOf(const BmpLayout& layout, const Dib& dib) {
  ASSERT_EQ(dib.width, layout.width);
  ASSERT_EQ(dib.height, layout.height);
  EXPECT_EQ(dib.bitCount, layout.bitCount);
  EXPECT_EQ(dib.topDown, layout.topDown);
  // Rows are padded to 4 bytes whatever the width and depth.
  EXPECT_EQ(dib.stride % 4, 0);
  const auto colors = bmp_test::ColorsOf(layout);
  if (layout.bitCount > 8) {
    // The layout's own masks count only with BI_BITFIELDS. Otherwise the depth decides: 5 bits a
    // channel at 16 bits, 8 bits a channel at 24 and 32.
    const platform::gdi::ChannelMasks expected =
        layout.compression == BI_BITFIELDS
            ? platform::gdi::ChannelMasks{layout.masks[0], layout.masks[1], layout.masks[2]}
            : (layout.bitCount == 16 ? platform::gdi::kMasks555 : platform::gdi::kMasks888);
    EXPECT_EQ(dib.masks, expected);
  }
  if (layout.bitCount <= 8) {
    // Asserted, not just expected, because the loop indexes both tables by the layout's count.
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
      // The expected index is the same for both row orders, so ReadDibPixel has to account for
      // topDown itself.
      ASSERT_EQ(ReadDibPixel(dib, x, y), pixels[static_cast<std::size_t>(y * layout.width + x)]) << x << "," << y;
    }
  }
}

// One combination the parser must accept. The last three members matter only with BI_BITFIELDS and
// keep their defaults otherwise.
struct Format {
  int bitCount;
  int headerSize;
  bool topDown;
  std::uint32_t compression = BI_RGB;
  const char* masksName = "";
  std::uint32_t masks[3] = {};
};

// Builds the test's name from everything that tells two formats apart, since names within a suite
// must be unique. For example, 16 bits with a 40-byte header and 565 masks gives
// 16bit_header40_bottomup_bitfields_565.
std::string FormatName(const testing::TestParamInfo<Format>& info) {
  const Format& f = info.param;
  return std::to_string(f.bitCount) + "bit_" + (f.headerSize == 12 ? std::string("core") : "header" + std::to_string(f.headerSize)) +
         (f.topDown ? "_topdown" : "_bottomup") + (f.compression == BI_BITFIELDS ? std::string("_bitfields_") + f.masksName : "");
}

// Gives 67 formats: 36 from six depths, three header sizes and both row orders, 4 with the core
// header, and 27 from nine sets of masks under three header sizes.
std::vector<Format> AllFormats() {
  std::vector<Format> formats;
  for (int bits : {1, 4, 8, 16, 24, 32})
    for (int header : {40, 108, 124})
      for (bool topDown : {false, true}) formats.push_back({bits, header, topDown});
  // Core headers come bottom-up only, as their height is unsigned and cannot be negative, and
  // without 16 and 32 bits, which the parser refuses for them.
  for (int bits : {1, 4, 8, 24}) formats.push_back({bits, 12, false});
  // The header size of 0 is a placeholder that the loop below fills in. A mask of 0 means the
  // channel is absent, which is accepted.
  const Format bitfields[] = {
      {16, 0, false, BI_BITFIELDS, "565", {0xF800u, 0x07E0u, 0x001Fu}},
      {16, 0, false, BI_BITFIELDS, "555", {0x7C00u, 0x03E0u, 0x001Fu}},
      {16, 0, false, BI_BITFIELDS, "444_blue_high", {0x000Fu, 0x00F0u, 0x0F00u}},
      // Channels wider than 8 bits load: their colours keep the top 8.
      {16, 0, false, BI_BITFIELDS, "red_11_bits", {0x07FFu, 0, 0}},
      {16, 0, false, BI_BITFIELDS, "blue_16_bits", {0, 0, 0xFFFFu}},
      {32, 0, false, BI_BITFIELDS, "888", {0x00FF0000u, 0x0000FF00u, 0x000000FFu}},
      {32, 0, false, BI_BITFIELDS, "888_blue_high", {0x000000FFu, 0x0000FF00u, 0x00FF0000u}},
      {32, 0, false, BI_BITFIELDS, "101010", {0x3FF00000u, 0x000FFC00u, 0x000003FFu}},
      {32, 0, false, BI_BITFIELDS, "no_green", {0xFFFF0000u, 0, 0x0000FFFFu}},
  };
  for (int header : {40, 108, 124})
    for (Format format : bitfields) {
      // The loop variable is a copy, so the table stays as it is for the next header size.
      format.headerSize = header;
      formats.push_back(format);
    }
  return formats;
}

// Turns the format under test into a layout, so the three tests below build their bytes from the
// same description and differ only in how they use them.
class AcceptedFormat : public testing::TestWithParam<Format> {
 protected:
  BmpLayout Layout() const {
    BmpLayout layout;
    layout.bitCount = GetParam().bitCount;
    layout.headerSize = GetParam().headerSize;
    layout.topDown = GetParam().topDown;
    layout.compression = GetParam().compression;
    // For formats without BI_BITFIELDS this copies zeros.
    std::copy(std::begin(GetParam().masks), std::end(GetParam().masks), layout.masks);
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

// The same picture without a file header: there is no pixel offset to read, so the parser has to
// work out where the pixels begin from the header, masks and colour table.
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
    // Each prefix is copied into a vector of exactly its own length, so that a read past the cut
    // leaves the allocation and ASan can report it. A view into the full buffer would hide such a
    // read.
    const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_FALSE(ParseBitmapFile(prefix).has_value()) << "file cut to " << length << " of " << file.size();
  }
  for (std::size_t length = 0; length < packed.size(); ++length) {
    const std::vector<std::uint8_t> prefix(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_FALSE(ParsePackedDib(prefix).has_value()) << "resource cut to " << length << " of " << packed.size();
  }
  // Shows that the refusals above came from the cut and not from some other fault in the input.
  EXPECT_TRUE(ParseBitmapFile(file).has_value());
  EXPECT_TRUE(ParsePackedDib(packed).has_value());
}

// Runs each of the three tests above once for every format, 201 tests in all.
INSTANTIATE_TEST_SUITE_P(Formats, AcceptedFormat, testing::ValuesIn(AllFormats()), FormatName);

// With 10 extra bytes before the pixels, a parser that took them from the end of the colour table
// would start too early and fail the pixel comparison.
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
  // The filler is not zero, so it would show if it were taken for pixels or colours.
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
  // Stores the generated pixels in the layout and then cuts each to its low four bits, so 0x1F
  // becomes 0xF. Every index then has an entry in the table of 16.
  for (auto& v : layout.pixels = bmp_test::PixelsOf(layout)) v &= 0xF;
  const auto dib = ParsePackedDib(PackedDib(layout));
  ASSERT_TRUE(dib.has_value());
  // The table must have 16 entries, not the 256 that 8 bits could index. As the pixels of a packed
  // DIB follow the table, they start after 64 bytes of colours instead of 1024.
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
  // Each count is over the limit for its depth: 3 against 2, 17 and 300 against 16, 257 against
  // 256. The last, at 4 bytes an entry, would also wrap in 32-bit arithmetic if it were multiplied
  // before being limited.
  for (const Case c : {Case{1, 3}, Case{4, 17}, Case{4, 300}, Case{8, 257}, Case{8, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits, biClrUsed " + std::to_string(c.colorsUsed));
    BmpLayout layout;
    layout.bitCount = c.bitCount;
    layout.colorsUsed = c.colorsUsed;
    const auto packed = ParsePackedDib(PackedDib(layout));
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed->colors.size(), std::size_t{1} << c.bitCount);
    ExpectPictureOf(layout, *packed);
    // The file form is checked as well because it finds its pixels by offset, so the limit on the
    // table has to hold there independently of where the pixels are.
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
    // At these depths the table is only a hint for display. Its three entries must be stepped over
    // to reach the pixels but are not kept, hence the empty colour list.
    layout.colorsUsed = 3;
    const auto dib = ParsePackedDib(PackedDib(layout));
    ASSERT_TRUE(dib.has_value());
    EXPECT_TRUE(dib->colors.empty());
    ExpectPictureOf(layout, *dib);
  }
}

// Writes a 32-bit little-endian value over bytes of an otherwise valid input.
std::vector<std::uint8_t> With32(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  // The bytes were passed by value, so the caller's buffer stays valid and can be the base of many
  // faulty cases.
  bmp_test::PutU32(bytes, at, value);
  return bytes;
}
// The 16-bit counterpart, for the planes and depth fields, the file's signature and the sides in a
// core header.
std::vector<std::uint8_t> With16(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
  bmp_test::PutU16(bytes, at, value);
  return bytes;
}

// Nearly every case takes a valid file and spoils one field, so a refusal points at that field.
// Offsets are written as 14 for the file header plus the place in the info header: width at 4,
// height at 8, planes at 12, depth at 14, compression at 16.
TEST(BitmapParse, MalformedHeadersAreRefused) {
  BmpLayout small;
  const auto file = BitmapFile(small);  // info header at 14
  BmpLayout bitfields24;
  bitfields24.bitCount = 24;
  bitfields24.compression = BI_BITFIELDS;
  // Builds a file around the given masks, for faults in the masks themselves. For instance, 0x7C00
  // and 0x07E0 share the bit 0x0400 and so overlap, while 0xF00F is not one unbroken run.
  auto masked = [](int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue, int header = 40) {
    return BitmapFile(bmp_test::MaskedLayout(bits, red, green, blue, header));
  };
  // The core header is laid out differently, with 16-bit fields throughout after its size: width
  // at 4, height at 6, planes at 8 and depth at 10.
  BmpLayout core;
  core.headerSize = 12;
  const auto coreFile = BitmapFile(core);
  const auto bitfieldsFile = masked(16, 0xF800u, 0x07E0u, 0x001Fu);

  const struct {
    const char* label;
    std::vector<std::uint8_t> bytes;
    bool fileOnly;  // a fault of the file header: the packed DIB inside is fine
  } cases[] = {
      {"empty", {}, true},
      {"not BM", With16(file, 0, 'B' | ('A' << 8)), true},
      {"file header only", std::vector<std::uint8_t>(file.begin(), file.begin() + 14), true},
      {"header size 0", With32(file, 14, 0), false},
      {"header size 11", With32(file, 14, 11), false},
      {"header size 16 (an OS/2 form)", With32(file, 14, 16), false},
      {"header size 64", With32(file, 14, 64), false},
      {"header size 41", With32(file, 14, 41), false},
      {"header size beyond the file", With32(file, 14, 0x7FFFFFF0u), false},
      {"planes 0", With16(file, 14 + 12, 0), false},
      {"planes 2", With16(file, 14 + 12, 2), false},
      {"0 bits", With16(file, 14 + 14, 0), false},
      {"2 bits", With16(file, 14 + 14, 2), false},
      {"48 bits", With16(file, 14 + 14, 48), false},
      {"BI_JPEG", With32(file, 14 + 16, 4), false},
      {"BI_PNG", With32(file, 14 + 16, 5), false},
      {"BI_ALPHABITFIELDS", With32(file, 14 + 16, 6), false},
      {"BI_BITFIELDS at 8 bits", With32(file, 14 + 16, BI_BITFIELDS), false},
      {"BI_BITFIELDS at 24 bits", BitmapFile(bitfields24), false},
      {"masks cut off by the end", std::vector<std::uint8_t>(bitfieldsFile.begin(), bitfieldsFile.begin() + 14 + 40 + 8), true},
      {"a mask in two runs", masked(16, 0xF00Fu, 0x00F0u, 0x0F00u), false},
      {"masks that overlap", masked(16, 0x7C00u, 0x07E0u, 0x001Fu), false},
      {"a mask beyond 16 bits", masked(16, 0x00F80000u, 0x07E0u, 0x001Fu), false},
      {"masks that overlap, 124-byte header", masked(32, 0x00FF0000u, 0x00FFFF00u, 0x000000FFu, 124), false},
      {"width 0", With32(file, 14 + 4, 0), false},
      {"width -1", With32(file, 14 + 4, 0xFFFFFFFFu), false},
      {"width 2^31-1", With32(file, 14 + 4, 0x7FFFFFFFu), false},
      {"width -2^31", With32(file, 14 + 4, 0x80000000u), false},
      {"height 0", With32(file, 14 + 8, 0), false},
      {"height -2^31", With32(file, 14 + 8, 0x80000000u), false},
      {"width larger than the pixels", With32(file, 14 + 4, 5), false},
      {"height larger than the pixels", With32(file, 14 + 8, 4), false},
      {"width 40000, more than the pixels", With32(file, 14 + 4, 40000), false},
      {"height -40000, more than the pixels", With32(file, 14 + 8, static_cast<std::uint32_t>(-40000)), false},
      {"pixels offset past the end", With32(file, 10, static_cast<std::uint32_t>(file.size())), true},
      {"pixels offset 2^32-1", With32(file, 10, 0xFFFFFFFFu), true},
      {"pixels offset inside the info header", With32(file, 10, 14 + 20), true},
      {"pixels offset inside the masks", With32(bitfieldsFile, 10, 14 + 40 + 4), true},
      {"pixels offset 0", With32(file, 10, 0), true},
      {"core: width 0", With16(coreFile, 14 + 4, 0), false},
      {"core: height 0", With16(coreFile, 14 + 6, 0), false},
      {"core: planes 2", With16(coreFile, 14 + 8, 2), false},
      {"core: 16 bits", With16(coreFile, 14 + 10, 16), false},
      {"core: 32 bits", With16(coreFile, 14 + 10, 32), false},
      {"core: 2 bits", With16(coreFile, 14 + 10, 2), false},
      {"core: cut inside the header", std::vector<std::uint8_t>(coreFile.begin(), coreFile.begin() + 14 + 10), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(ParseBitmapFile(c.bytes).has_value());
    // Faults inside the info header must be caught by the packed form too. A bad signature or
    // pixel offset disappears along with the file header, and the empty input has no header to
    // remove, so those cases stop here.
    if (!c.fileOnly) {
      EXPECT_FALSE(ParsePackedDib(bmp_test::WithoutFileHeader(c.bytes)).has_value());
    }
  }
}

// Dimensions whose pixels would take more than GDI holds, or whose row or
// image size overflow 32 bits, are refused from the header alone: no
// allocation is attempted, and no size wraps round to a small one.
TEST(BitmapParse, OverflowingDimensionsAreRefused) {
  // These sizes are chosen for what they do to 32-bit products. 32768 x 32768 pixels of 4 bytes
  // make exactly 2^32, which would wrap to 0, and 65537 x 65537 pixels would wrap to 131,073.
  const struct {
    const char* label;
    std::uint32_t width, height;
    int bits;
  } cases[] = {
      {"32768 x 32768 x 32 bits (4 GiB)", 32768, 32768, 32},
      {"32768 x 32768 x 24 bits", 32768, 32768, 24},
      {"32768 x 32768 x 8 bits (1 GiB)", 32768, 32768, 8},
      {"65536 x 65536 x 16 bits (8 GiB)", 65536, 65536, 16},
      {"row of 2^31-1 at 32 bits", 0x7FFFFFFFu, 1, 32},
      {"row of 2^31-1 at 1 bit (256 MiB and a little)", 0x7FFFFFFFu, 1, 1},
      {"2^16+1 square", 65537, 65537, 1},
      {"top-down -2^31", 1, 0x80000000u, 8},
      {"column of 2^31-1 rows", 1, 0x7FFFFFFFu, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BmpLayout layout;
    layout.bitCount = c.bits;
    // The buffer keeps the few pixels of the default layout; just the sides in its header are
    // overwritten, 4 and 8 bytes in because there is no file header before it.
    auto packed = PackedDib(layout);
    bmp_test::PutU32(packed, 4, c.width);
    bmp_test::PutU32(packed, 8, c.height);
    EXPECT_FALSE(ParsePackedDib(packed).has_value());
  }
  // A core header's sides are unsigned 16-bit: 65535 is not -1.
  BmpLayout core;
  core.headerSize = 12;
  core.bitCount = 24;
  auto packed = PackedDib(core);
  // Both sides are 16-bit here, so the height sits at 6, not 8. At 24 bits a row of 65535 pixels
  // pads to 196,608 bytes, and 65535 such rows come to just under 12 GiB.
  bmp_test::PutU16(packed, 4, 65535);
  bmp_test::PutU16(packed, 6, 65535);
  EXPECT_FALSE(ParsePackedDib(packed).has_value()) << "12 GiB of pixels";
}

// Sides beyond 32768 are taken wherever the pixels fit GDI's limit and are
// all there.
TEST(BitmapParse, LongSidesAreTakenWhenThePixelsFit) {
  // The counterpart of the refusals above: long sides are no fault in themselves. Unlike there,
  // the pixels are really written, so each picture can be compared in full.
  const struct {
    const char* label;
    int headerSize, width, height, bits;
  } cases[] = {
      {"32768 x 1", 40, 32768, 1, 1},
      {"1 x 32768", 40, 1, 32768, 1},
      {"40000 x 1", 40, 40000, 1, 1},
      {"1 x 40000, top-down", 124, 1, 40000, 8},
      {"100000 x 2 at 16 bits", 40, 100000, 2, 16},
      {"core, 65535 x 1", 12, 65535, 1, 1},
      {"core, 2 x 65535", 12, 2, 65535, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BmpLayout layout;
    layout.headerSize = c.headerSize;
    layout.width = c.width;
    layout.height = c.height;
    layout.bitCount = c.bits;
    // In this table the 124-byte header is used by the top-down case alone, so the header size can
    // stand for the row order.
    layout.topDown = c.headerSize == 124;
    const auto file = BitmapFile(layout);
    const auto dib = ParseBitmapFile(file);
    ASSERT_TRUE(dib.has_value());
    ExpectPictureOf(layout, *dib);
    // The missing byte may be mere padding, as in the 1 x 32768 case, where a 4-byte row has one
    // byte in use. The file is refused all the same: the last row has to be complete.
    const std::vector<std::uint8_t> short_(file.begin(), file.end() - 1);
    EXPECT_FALSE(ParseBitmapFile(short_).has_value()) << "one byte short";
  }
}

// A file's colour table is read from right after the header, as far as its
// colour count says, even where bfOffBits puts the pixels before that count
// ends: the last entries are then the bytes found there, and entries past
// the file's end are black. The pixels come from bfOffBits.
TEST(BitmapParse, AColourCountBeyondTheTablePresentReadsOnToThePixels) {
  // An absent colorsUsed stands for a count of 0 in the header, which means the full table for the
  // depth. In each case fewer entries are written than the count promises.
  const struct {
    const char* label;
    int bitCount;
    std::optional<std::uint32_t> colorsUsed;
    int present;  // entries written before the pixels
  } cases[] = {
      {"8 bits, count 0 (256), 16 present", 8, std::nullopt, 16},
      {"8 bits, count 256, 16 present", 8, 256, 16},
      {"4 bits, count 16, 4 present", 4, 16, 4},
      {"1 bit, count 2, 1 present", 1, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BmpLayout layout;
    layout.bitCount = c.bitCount;
    layout.colorsUsed = c.colorsUsed;
    layout.colors = bmp_test::RampColors(c.present);
    layout.width = 9;
    layout.height = 2;
    // Keeps every pixel's index below the number of entries written. With one entry at 1 bit all
    // pixels become 0.
    for (auto& v : layout.pixels = bmp_test::PixelsOf(layout)) v %= static_cast<std::uint32_t>(c.present);
    const auto file = BitmapFile(layout);
    const auto dib = ParseBitmapFile(file);
    ASSERT_TRUE(dib.has_value());
    const std::size_t count = std::size_t{1} << c.bitCount;
    ASSERT_EQ(dib->colors.size(), count);
    const std::size_t tableAt = 14 + 40;
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      // Entries are 4 bytes, blue first. With 16 entries and no gap, the 8-bit file has its pixels
      // at 118 and, with two rows of 12 bytes, ends at 142. Entries 16 to 21 are then made of
      // pixel bytes, and from entry 22, at 142, all are black.
      const std::size_t at = tableAt + 4 * i;
      // Bytes past the end count as 0, which gives the black expected of entries the file does not
      // reach.
      const auto byte = [&file](std::size_t offset) { return offset < file.size() ? file[offset] : std::uint8_t{0}; };
      EXPECT_EQ(dib->colors[i].rgbBlue, byte(at));
      EXPECT_EQ(dib->colors[i].rgbGreen, byte(at + 1));
      EXPECT_EQ(dib->colors[i].rgbRed, byte(at + 2));
    }
    // The loop compares with the file's bytes at a computed place; this ties that place to the
    // colours the layout asked for.
    EXPECT_EQ(dib->colors[0].rgbRed, layout.colors[0].rgbRed) << "the entries present are the table's";
    const auto pixels = bmp_test::PixelsOf(layout);
    // Reading on past the written entries must not move the pixels: they still begin at the file's
    // offset, inside the range the table was read from.
    for (int y = 0; y < layout.height; ++y)
      for (int x = 0; x < layout.width; ++x)
        EXPECT_EQ(ReadDibPixel(*dib, x, y), pixels[static_cast<std::size_t>(y * layout.width + x)]);
    // A resource has no offset: its pixels follow the whole table, which is
    // not there.
    EXPECT_FALSE(ParsePackedDib(bmp_test::WithoutFileHeader(file)).has_value());
  }
}

}  // namespace
