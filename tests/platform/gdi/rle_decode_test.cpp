// BI_RLE8 and BI_RLE4: every kind of code decoded to the right pixels, runs
// and moves that leave the picture cut at its edges, data that ends early,
// and the headers RLE data is refused with.
#include "gdi/bitmap_parse.h"

#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bmp_test::BmpLayout;
using bmp_test::RleLayout;

// One stream of codes and the picture it must give. The picture's height is the number of strings
// in rows, so adding a string makes the picture taller. RLE data starts with the bottom row, so
// the first codes in data fill the last string of rows.
struct RleCase {
  const char* label;
  std::uint32_t compression;
  int width;
  std::vector<std::uint8_t> data;
  std::vector<std::string> rows;  // expected indices in hex, top row first
};

// Builds each row as text and compares whole strings, so a failure shows the entire row, and a
// picture of the wrong width fails by its string length. The height is asserted first because rows
// is indexed by the picture's y. That assertion leaves only this helper; the calling test goes on.
void ExpectRows(const platform::gdi::Dib& dib, const std::vector<std::string>& rows) {
  ASSERT_EQ(dib.height, static_cast<int>(rows.size()));
  EXPECT_FALSE(dib.topDown);
  for (int y = 0; y < dib.height; ++y) {
    std::string got;
    // Only the low four bits of an index are shown, so 0x15 would read as 5. Expected indices
    // therefore have to stay below 16, in the RLE8 cases too.
    for (int x = 0; x < dib.width; ++x) got += "0123456789ABCDEF"[platform::gdi::ReadDibPixel(dib, x, y) & 0xF];
    EXPECT_EQ(got, rows[static_cast<std::size_t>(y)]) << "row " << y << " from the top";
  }
}

TEST(RleDecode, EachCodeLandsItsPixelsAndNothingLeavesThePicture) {
  // To read a case, take "a delta moves right and up": 1, 1 puts index 1 at column 0 of the bottom
  // row and leaves the position at column 1. Then 0, 2, 2, 1 moves two right and one up, to column
  // 3 of the next row, where 1, 2 puts index 2. That gives "000200" above "100000", and 0, 1 ends
  // the bitmap.
  const RleCase cases[] = {
      {"a run, then an odd absolute run with its pad", BI_RLE8, 6,
       {3, 1, 0, 3, 2, 3, 4, 0, 0, 1}, {"000000", "000000", "000000", "111234"}},
      {"an even absolute run has no pad", BI_RLE8, 6,
       {0, 4, 1, 2, 3, 4, 2, 5, 0, 1}, {"000000", "000000", "000000", "123455"}},
      {"an end of line goes on at the start of the row above", BI_RLE8, 6,
       {2, 1, 0, 0, 3, 2, 0, 0, 1, 3, 0, 1}, {"000000", "300000", "222000", "110000"}},
      {"a delta moves right and up", BI_RLE8, 6,
       {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, {"000000", "000000", "000200", "100000"}},
      {"a run past the row's end is cut, not wrapped", BI_RLE8, 6,
       {10, 7, 0, 0, 1, 1, 0, 1}, {"000000", "000000", "100000", "777777"}},
      {"an absolute run past the row's end is cut", BI_RLE8, 6,
       {0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1}, {"000000", "000000", "000000", "123456"}},
      {"an absolute run one past the row's end after a delta is cut; the end of line after it goes on at the row above",
       BI_RLE8, 6, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 5, 0, 2, 1, 1, 0, 4, 6, 7, 8, 9, 0, 0, 1, 10, 0, 1},
       {"A00000", "000678", "550000", "111234"}},
      {"a delta past the right edge drops the rest of the row", BI_RLE8, 6,
       {0, 2, 100, 0, 3, 9, 0, 0, 1, 1, 0, 1}, {"000000", "000000", "100000", "000000"}},
      {"a delta past the top row ends the picture", BI_RLE8, 6,
       {1, 5, 0, 2, 0, 10, 3, 9, 0, 1}, {"000000", "000000", "000000", "500000"}},
      {"a row above the top is dropped", BI_RLE8, 6,
       {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1, 5, 0, 1}, {"400000", "300000", "200000", "100000"}},
      {"without an end of bitmap the data's end ends it", BI_RLE8, 6,
       {3, 2, 0, 0, 2, 4}, {"000000", "000000", "440000", "222000"}},
      {"a run cut short by the data's end is dropped", BI_RLE8, 6,
       {3, 2, 0, 0, 2}, {"000000", "000000", "000000", "222000"}},
      {"an absolute run cut short is dropped whole", BI_RLE8, 6,
       {2, 1, 0, 5, 1, 2, 3}, {"000000", "000000", "000000", "110000"}},
      {"a delta cut short ends it", BI_RLE8, 6,
       {2, 1, 0, 2, 1}, {"000000", "000000", "000000", "110000"}},
      {"a lone escape at the end", BI_RLE8, 6,
       {2, 1, 0}, {"000000", "000000", "000000", "110000"}},
      {"an absolute run whose pad the data lacks is kept", BI_RLE8, 6,
       {0, 3, 1, 2, 3}, {"000000", "000000", "000000", "123000"}},
      {"nothing after the end of bitmap is read", BI_RLE8, 6,
       {1, 1, 0, 1, 5, 5}, {"000000", "000000", "000000", "100000"}},
      {"only an end of bitmap: index 0 everywhere", BI_RLE8, 6,
       {0, 1}, {"000000", "000000", "000000", "000000"}},
      {"RLE4: a run gives the two indices in turn", BI_RLE4, 5,
       {5, 0x12, 0, 1}, {"00000", "00000", "00000", "12121"}},
      {"RLE4: an absolute run of five, three bytes and a pad", BI_RLE4, 7,
       {0, 5, 0x12, 0x34, 0x50, 0x00, 1, 0xF0, 0, 1}, {"0000000", "0000000", "0000000", "12345F0"}},
      {"RLE4: an absolute run of three needs no pad", BI_RLE4, 5,
       {0, 3, 0x34, 0x50, 1, 0x77, 0, 0, 3, 0xAB, 0, 1}, {"00000", "00000", "ABA00", "34570"}},
      {"RLE4: a run past the row's end is cut", BI_RLE4, 5,
       {9, 0xAB, 0, 1}, {"00000", "00000", "00000", "ABABA"}},
      {"RLE4: a delta, then an end of line", BI_RLE4, 5,
       {0, 2, 3, 0, 2, 0xCD, 0, 0, 1, 0xE0, 0, 1}, {"00000", "00000", "E0000", "000CD"}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.label);
    const BmpLayout layout = RleLayout(c.compression, c.width, static_cast<int>(c.rows.size()), c.data);
    // The same layout goes through both entry points, which must agree. A file states where its
    // pixels start in bfOffBits; a packed DIB has no file header, so there the place follows from
    // the info header and the colour table.
    const auto fromFile = platform::gdi::ParseBitmapFile(bmp_test::BitmapFile(layout));
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->bitCount, layout.bitCount);
    // The table has an entry for each index the depth can hold: 256 for RLE8, 16 for RLE4.
    EXPECT_EQ(fromFile->colors.size(), std::size_t{1} << layout.bitCount);
    ExpectRows(*fromFile, c.rows);
    const auto fromResource = platform::gdi::ParsePackedDib(bmp_test::PackedDib(layout));
    ASSERT_TRUE(fromResource.has_value());
    ExpectRows(*fromResource, c.rows);
  }
}

TEST(RleDecode, OnlyTheBytesBiSizeImageGivesAreRead) {
  BmpLayout layout = RleLayout(BI_RLE8, 6, 2, {3, 1, 0, 0, 2, 2, 0, 1});
  // Two bytes cover just the run 3, 1, which gives "111000" at the bottom. If the codes after it
  // were read as well, the upper row would be "220000".
  layout.imageSize = 2;
  const auto dib = platform::gdi::ParseBitmapFile(bmp_test::BitmapFile(layout));
  ASSERT_TRUE(dib.has_value());
  ExpectRows(*dib, {"000000", "111000"});
}

// Every prefix of an RLE file or resource is refused: biSizeImage says how
// much data there is, and all of it must be there.
TEST(RleDecode, EveryTruncationIsRefused) {
  for (std::uint32_t compression : {std::uint32_t{BI_RLE8}, std::uint32_t{BI_RLE4}}) {
    SCOPED_TRACE(compression == BI_RLE8 ? "RLE8" : "RLE4");
    // These bytes are complete codes in both forms. After 0, 3 RLE8 takes 2, 3, 4 and a pad byte,
    // while RLE4 needs only 2, 3 and reads 4, 0 as a run of its own.
    const BmpLayout layout = RleLayout(compression, 6, 3, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 5, 0, 1});
    const auto file = bmp_test::BitmapFile(layout);
    const auto packed = bmp_test::PackedDib(layout);
    // Stops one byte short of the whole, so the longest prefix lacks just the last byte. This
    // differs from the decoding cases whose codes stop early: there the stated size is all
    // present, here it is not.
    for (std::size_t length = 0; length < file.size(); ++length) {
      ASSERT_FALSE(platform::gdi::ParseBitmapFile(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length))))
          << "file cut to " << length;
    }
    for (std::size_t length = 0; length < packed.size(); ++length) {
      ASSERT_FALSE(platform::gdi::ParsePackedDib(std::vector<std::uint8_t>(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length))))
          << "resource cut to " << length;
    }
    // The uncut data must be accepted, or the loops above would also pass with a parser that
    // refuses everything.
    EXPECT_TRUE(platform::gdi::ParseBitmapFile(file).has_value());
    EXPECT_TRUE(platform::gdi::ParsePackedDib(packed).has_value());
  }
}

TEST(RleDecode, HeadersThatDoNotFitRleAreRefused) {
  // The codes are a plain run and an end of bitmap, so a refusal has to come from the header
  // fields set here. A size of nullopt states none of its own, unlike 0, which is itself one of
  // the refused values.
  auto layoutWith = [](std::uint32_t compression, int bits, bool topDown, std::optional<std::uint32_t> size) {
    BmpLayout layout = RleLayout(compression, 6, 2, {3, 1, 0, 1});
    layout.bitCount = bits;
    layout.topDown = topDown;
    layout.imageSize = size;
    return layout;
  };
  // The data is four bytes long, so a size of 5 is just one too many. The size 2^32-1 is for the
  // bounds check: added to an offset in 32 bits it would wrap to one less than the offset and seem
  // to fit.
  const struct {
    const char* label;
    BmpLayout layout;
  } cases[] = {
      {"RLE8, rows top-down", layoutWith(BI_RLE8, 8, true, std::nullopt)},
      {"RLE4, rows top-down", layoutWith(BI_RLE4, 4, true, std::nullopt)},
      {"RLE8 at 4 bits", layoutWith(BI_RLE8, 4, false, std::nullopt)},
      {"RLE4 at 8 bits", layoutWith(BI_RLE4, 8, false, std::nullopt)},
      {"RLE8 at 1 bit", layoutWith(BI_RLE8, 1, false, std::nullopt)},
      {"RLE8 at 24 bits", layoutWith(BI_RLE8, 24, false, std::nullopt)},
      {"no data size", layoutWith(BI_RLE8, 8, false, 0)},
      {"a data size past the end", layoutWith(BI_RLE8, 8, false, 5)},
      {"a data size of 2^32-1", layoutWith(BI_RLE8, 8, false, 0xFFFFFFFFu)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(platform::gdi::ParseBitmapFile(bmp_test::BitmapFile(c.layout)).has_value());
    EXPECT_FALSE(platform::gdi::ParsePackedDib(bmp_test::PackedDib(c.layout)).has_value());
  }
}

}  // namespace
