/*
 * Checks the committed sprite sheet in two ways: byte for byte against the picture sheetgen draws
 * now, and against fixed values for its headers and colour table. Each test reads the sheet for
 * itself, so they share no state and can run in either order. The second still notices a changed
 * format when generator and file have changed together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "bmp_file.h"
#include "sheet_file.h"
#include "sprite_sheet.h"

namespace {

using sheet_test::Little;
using sheet_test::StoredSheet;

TEST(CommittedSheet, IsByteForByteWhatSheetgenDraws) {
  const std::vector<std::uint8_t> generated = sheetgen::EncodeBmp(sheetgen::BuildSpriteSheet());
  const StoredSheet committed = sheet_test::CommittedSheet();
  // A sheet that could not be read stops here, instead of being reported as different at byte 0.
  ASSERT_FALSE(committed.bytes.empty()) << "cannot read " << QUORVALIN_COMMITTED_SHEET;
  std::size_t firstDifference = 0;
  // Ends with the shorter of the two, so if one is the beginning of the other the result is the
  // shorter one's size.
  while (firstDifference < generated.size() && firstDifference < committed.bytes.size() &&
         generated[firstDifference] == committed.bytes[firstDifference]) {
    ++firstDifference;
  }
  if (generated == committed.bytes) return;
  // Keep the generator's picture so the two can be compared by eye.
  const std::string kept = ::testing::TempDir() + "quorvalin.generated.bmp";
  // The stream is a temporary and closes with this statement, so the file is written out before
  // the failure names it.
  std::ofstream(kept, std::ios::binary)
      .write(reinterpret_cast<const char*>(generated.data()), static_cast<std::streamsize>(generated.size()));
  ADD_FAILURE() << "res/quorvalin.bmp (" << committed.bytes.size() << " bytes) differs from sheetgen's output ("
                << generated.size() << " bytes) first at byte " << firstDifference << "; sheetgen's is in "
                << kept << "; rebuild the committed one with the regenerate-sheet target";
}

TEST(CommittedSheet, HeadersDescribeThe8BitBottomUpSheet) {
  const StoredSheet sheet = sheet_test::CommittedSheet();
  // The fixed offsets below are read only once the sheet is known to be complete.
  ASSERT_TRUE(sheet.Complete()) << "size " << sheet.bytes.size();
  EXPECT_EQ(sheet.bytes[0], 'B');
  EXPECT_EQ(sheet.bytes[1], 'M');
  // The resource is the file less its BITMAPFILEHEADER.
  EXPECT_EQ(sheet.bytes.size() - 14, 326648u);

  struct Field {
    const char* name;
    std::size_t offset;
    int size;
    std::uint32_t expected;
  };
  const Field fields[] = {
      {"bfSize", 2, 4, static_cast<std::uint32_t>(sheet.bytes.size())},
      {"bfReserved1", 6, 2, 0},
      {"bfReserved2", 8, 2, 0},
      {"bfOffBits", 10, 4, 14 + 40 + 1024},
      {"biSize", 14, 4, 40},
      {"biWidth", 18, 4, 684},
      {"biHeight (positive: bottom-up)", 22, 4, 476},
      {"biPlanes", 26, 2, 1},
      {"biBitCount", 28, 2, 8},
      {"biCompression (BI_RGB)", 30, 4, 0},
      {"biSizeImage", 34, 4, 325584},
      {"biXPelsPerMeter", 38, 4, 3779},
      {"biYPelsPerMeter", 42, 4, 3779},
      {"biClrUsed (0: all 256)", 46, 4, 0},
      {"biClrImportant", 50, 4, 0},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(Little(sheet.bytes, field.offset, field.size), field.expected);
  }

  EXPECT_EQ(sheet.Colour(0), (sheet_test::TableColour{0, 0, 0}));
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE("reserved byte of colour " + std::to_string(i));
    // The table starts at 14 + 40 = 54 with four bytes a colour. For colour 255 this is byte 1077,
    // the last before the pixels.
    EXPECT_EQ(sheet.bytes[54 + 4 * i + 3], 0);
  }
}

}  // namespace
