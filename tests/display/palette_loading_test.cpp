// LoadPaletteFromBitmap: the default 3-3-2 palette, the resource path and the
// file path with their two differences.
#include <set>

#include "display_fixture.h"
#include "platform/gdi/bmp_builder.h"

namespace saver_test {
namespace {

// The channels are ints so that a failed comparison prints numbers and not characters. peFlags is
// left out, and the tests check it separately because resources and files treat it differently.
struct Rgb {
  int red, green, blue;
};

Rgb RgbOf(const PALETTEENTRY& entry) { return {entry.peRed, entry.peGreen, entry.peBlue}; }
bool operator==(const Rgb& a, const Rgb& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
// GoogleTest finds this operator through the type's namespace and uses it to print both colours
// when EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// A bitmap file: 14-byte file header, an info header of headerSize bytes,
// the colour table, then `tail` (standing in for the pixels).
std::vector<std::uint8_t> BitmapFile(std::uint32_t headerSize, std::uint16_t bitCount, std::uint32_t colorsUsed,
                                     const std::vector<std::uint8_t>& table, const std::vector<std::uint8_t>& tail) {
  // The fields of a 40-byte header, cut off where a shorter header ends.
  std::vector<std::uint8_t> bytes(14 + (headerSize < 40 ? 40 : headerSize));
  bytes[0] = 'B';
  bytes[1] = 'M';
  // Offset 10 holds where the pixels begin. From 14 on, a field at n in the info header stands at
  // 14 + n in the file: the bit count at 14 + 14 = 28, the count of colours used at 14 + 32 = 46.
  Put32(bytes, 10, static_cast<std::uint32_t>(14 + headerSize + table.size()));
  Put32(bytes, 14, headerSize);
  Put32(bytes, 18, 64);
  Put32(bytes, 22, 32);
  Put16(bytes, 26, 1);
  Put16(bytes, 28, bitCount);
  Put32(bytes, 46, colorsUsed);
  // Cutting comes after writing, so the writes above always have room. A 12-byte header keeps 26
  // bytes, which drops the fields at 26, 28 and 46 and puts the table right after it; for 40 bytes
  // or more this changes nothing.
  bytes.resize(14 + headerSize);
  bytes.insert(bytes.end(), table.begin(), table.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  // The file size goes in last, when the table and the tail are in place.
  Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

// Colour-table entries as stored (blue, green, red, reserved).
std::vector<std::uint8_t> ColorTable(int count, std::uint8_t reserved) {
  std::vector<std::uint8_t> table;
  // The three channels start far apart, so an exchange of red and blue shows. The casts wrap
  // modulo 256: entry 0 is blue 10, green 100, red 200, and entry 255 is blue 9, green 99, red
  // 201. TableColour wraps in the same way.
  for (int i = 0; i < count; ++i) {
    table.push_back(static_cast<std::uint8_t>(10 + i));   // blue
    table.push_back(static_cast<std::uint8_t>(100 + i));  // green
    table.push_back(static_cast<std::uint8_t>(200 - i));  // red
    table.push_back(reserved);
  }
  return table;
}

// Entry i's colour in ColorTable, as red, green, blue.
Rgb TableColour(int i) { return {static_cast<std::uint8_t>(200 - i), static_cast<std::uint8_t>(100 + i), static_cast<std::uint8_t>(10 + i)}; }

// Bytes 3, 10, 17, 24 and so on. As 7 is odd, the values repeat only after 256 bytes, so a read
// that is off by a byte or swaps two channels gives different colours.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// The index is split into three bits of red, three of green and two of blue, each scaled to
// 0..255. Multiplying before dividing keeps the precision, and the division rounds down: 73 is 010
// 010 01 in binary, so red and green are 2 * 255 / 7 = 72 and blue is 85.
PALETTEENTRY DefaultEntry(int i) {
  return {static_cast<BYTE>(((i >> 5) & 7) * 255 / 7), static_cast<BYTE>(((i >> 2) & 7) * 255 / 7),
          static_cast<BYTE>((i & 3) * 255 / 3), 0};
}

class PaletteLoadingTest : public DisplayTest {
 protected:
  // Runs the loader on a new DirectDraw object, since DirectDrawInMode releases the previous one;
  // that lets a test call this in a loop. The entries are copied out before the palette is
  // released, and an empty vector means that no palette was made.
  std::vector<PALETTEENTRY> Load(const char* name = "QUORVALIN") {
    IDirectDrawPalette* palette = LoadPaletteFromBitmap(DirectDrawInMode(), name);
    EXPECT_NE(palette, nullptr);
    if (!palette) return {};
    std::vector<PALETTEENTRY> entries = EntriesOf(palette);
    palette->Release();
    return entries;
  }
};

TEST_F(PaletteLoadingTest, WithoutABitmapTheDefaultPaletteStays) {
  pt::ClearProgramResources();
  const std::vector<PALETTEENTRY> entries = Load();
  ASSERT_EQ(entries.size(), 256u);
  // Picked to show each channel alone, both ends of the range and, at 73, the rounding down of the
  // middle levels.
  const struct {
    int index;
    Rgb colour;
  } known[] = {{0, {0, 0, 0}},     {1, {0, 0, 85}},    {3, {0, 0, 255}},     {28, {0, 255, 0}},
               {73, {72, 72, 85}}, {224, {255, 0, 0}}, {255, {255, 255, 255}}};
  for (const auto& k : known) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(RgbOf(entries[k.index]), k.colour);
  }
  for (int i = 0; i < 256; ++i) EXPECT_EQ(entries[i].peFlags, 0) << i;
  // Red and green take eight levels, blue four.
  std::set<int> reds, blues;
  for (const auto& e : entries) reds.insert(e.peRed), blues.insert(e.peBlue);
  EXPECT_EQ(reds, (std::set<int>{0, 36, 72, 109, 145, 182, 218, 255}));
  EXPECT_EQ(blues, (std::set<int>{0, 85, 170, 255}));
  // The file is tried once, after the look for a resource has found nothing.
  EXPECT_EQ(pt::FileOpenAttempts(), std::vector<std::string>{"QUORVALIN"});
}

TEST_F(PaletteLoadingTest, NoNameMeansTheDefaultPaletteAndNoLookUp) {
  const std::vector<PALETTEENTRY> entries = Load(nullptr);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(RgbOf(entries[i]), RgbOf(DefaultEntry(i))) << i;
  EXPECT_TRUE(pt::FileOpenAttempts().empty());
}

TEST_F(PaletteLoadingTest, TheSystemSheetGivesAllItsColoursWithFlagsZero) {
  const std::vector<std::uint8_t> file = SystemSheetFile();
  // The file is its 14-byte header and the 326,648 bytes that become the resource, so a sheet that
  // was missing or cut short stops the test here, before the table is indexed.
  ASSERT_EQ(file.size(), 14u + 326648u);
  const std::vector<PALETTEENTRY> entries = Load();
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t* quad = &file[54 + 4 * i];
    EXPECT_EQ(RgbOf(entries[i]), (Rgb{quad[2], quad[1], quad[0]}));
    EXPECT_EQ(entries[i].peFlags, 0);
  }
  EXPECT_EQ(RgbOf(entries[0]), (Rgb{0, 0, 0}));
}

TEST_F(PaletteLoadingTest, TheResourceComesBeforeAFileOfTheSameName) {
  pt::SetProgramResources({{"QUORVALIN", TestSheetResource()}});
  // A second bitmap under the same name, with a table of its own, so that the colour of entry 77
  // tells which of the two was read.
  pt::SetMemoryFiles({{"QUORVALIN", BitmapFile(40, 8, 0, ColorTable(256, 0), {})}});
  const std::vector<PALETTEENTRY> entries = Load();
  std::uint8_t r, g, b;
  TestSheetColour(77, r, g, b);
  EXPECT_EQ(RgbOf(entries[77]), (Rgb{r, g, b}));
  EXPECT_TRUE(pt::FileOpenAttempts().empty()) << "the file is never opened";
}

struct ResourceHeaderCase {
  const char* name;
  std::uint32_t headerSize;
  std::uint16_t bitCount;
  std::uint32_t colorsUsed;
  int tableEntries;
  int expectedFromTable;  // entries taken from the table; the rest default
};

TEST_F(PaletteLoadingTest, AResourceTakesItsTableFromAfterItsHeader) {
  // With no count named, the depth gives it: 4 bits mean 2^4 = 16 entries, 1 bit means 2. A count
  // of 300 stops at the palette's 256, and 0x80000000 is negative as a signed 32-bit number and
  // yields no entries. With a table of 100, entries 100 to 255 keep the default.
  const ResourceHeaderCase cases[] = {
      {"40-byte header, 256 colours", 40, 8, 0, 256, 256},
      {"108-byte header", 108, 8, 0, 256, 256},
      {"124-byte header", 124, 8, 0, 256, 256},
      {"16 colours named", 40, 4, 16, 16, 16},
      {"4 bits, count from the depth", 40, 4, 0, 16, 16},
      {"1 bit", 40, 1, 0, 2, 2},
      {"24 bits: no table", 40, 24, 0, 0, 0},
      {"a header too short", 12, 8, 0, 256, 0},
      {"a count beyond the palette is limited", 40, 8, 300, 300, 256},
      {"a count of 2^31 or more is no count", 40, 8, 0x80000000u, 256, 0},
      {"a table cut short by the resource's end", 40, 8, 0, 100, 100},
  };
  for (const ResourceHeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reserved byte is 0x5A and not zero, so the check on peFlags below shows that the loader
    // drops it.
    std::vector<std::uint8_t> resource = BitmapFile(c.headerSize, c.bitCount, c.colorsUsed, ColorTable(c.tableEntries, 0x5A), {});
    // A bitmap resource starts at its info header, without the 14-byte file header.
    resource.erase(resource.begin(), resource.begin() + 14);
    pt::SetProgramResources({{"QUORVALIN", resource}});
    const std::vector<PALETTEENTRY> entries = Load();
    for (int i = 0; i < 256; ++i) {
      SCOPED_TRACE(i);
      const Rgb expected = i < c.expectedFromTable ? TableColour(i) : RgbOf(DefaultEntry(i));
      EXPECT_EQ(RgbOf(entries[i]), expected);
      EXPECT_EQ(entries[i].peFlags, 0) << "a resource sets no flags";
    }
  }
}

TEST_F(PaletteLoadingTest, ASixteenColourFileGivesTheNextBytesAsTheyAre) {
  pt::ClearProgramResources();
  const std::vector<std::uint8_t> pixels = Pattern(1024);
  // The loader takes 1,024 bytes from offset 54 whatever the table's size. Here 16 entries fill 64
  // of them, and the other 960 come from the pixels.
  pt::SetMemoryFiles({{"QUORVALIN", BitmapFile(40, 4, 16, ColorTable(16, 0x11), pixels)}});
  const std::vector<PALETTEENTRY> entries = Load();
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RgbOf(entries[i]), TableColour(i)) << "red and blue in place";
    EXPECT_EQ(entries[i].peFlags, 0x11) << "the reserved byte is kept";
  }
  for (int i = 16; i < 256; ++i) {
    SCOPED_TRACE(i);
    // Entry 16 takes pixel bytes 0 to 3, so it is red 3, green 10, blue 17 with flags 24. Past the
    // sixteenth entry red and blue are not exchanged.
    const std::uint8_t* raw = &pixels[4 * (i - 16)];
    EXPECT_EQ(RgbOf(entries[i]), (Rgb{raw[0], raw[1], raw[2]}));
    EXPECT_EQ(entries[i].peFlags, raw[3]);
  }
}

struct RawFileCase {
  const char* name;
  std::uint32_t headerSize;
  std::uint16_t bitCount;
};

TEST_F(PaletteLoadingTest, WithoutAnExchangeTheBytesAfterOffset54BecomeThePalette) {
  // With the longer headers offset 54 lies inside the header. For 108 bytes the header ends at 14
  // + 108 = 122, so the first (122 - 54) / 4 = 17 entries are header bytes, zero here, and the
  // pattern begins at entry 17. For 124 bytes it begins at entry 21.
  const RawFileCase cases[] = {
      {"24 bits per pixel", 40, 24},
      {"32 bits per pixel", 40, 32},
      {"a 108-byte header", 108, 8},
      {"a 124-byte header", 124, 8},
  };
  for (const RawFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    pt::ClearProgramResources();
    // There is no colour table, and 2,048 pattern bytes are more than the 1,024 that are read, so
    // no entry falls back to the default.
    std::vector<std::uint8_t> file = BitmapFile(c.headerSize, c.bitCount, 0, {}, Pattern(2048));
    pt::SetMemoryFiles({{"QUORVALIN", file}});
    const std::vector<PALETTEENTRY> entries = Load();
    for (int i = 0; i < 256; ++i) {
      SCOPED_TRACE(i);
      const std::uint8_t* raw = &file[54 + 4 * i];
      EXPECT_EQ(RgbOf(entries[i]), (Rgb{raw[0], raw[1], raw[2]}));
      EXPECT_EQ(entries[i].peFlags, raw[3]);
    }
  }
}

TEST_F(PaletteLoadingTest, EntriesAFileDoesNotReachKeepTheDefault) {
  pt::ClearProgramResources();
  // The lengths cover an empty file, a cut file header, headers without a table, a table that ends
  // inside entry 20 and one that lacks only its last byte.
  for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{54}, std::size_t{54 + 4 * 20 + 2},
                             std::size_t{54 + 1023}}) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> file = BitmapFile(40, 8, 0, ColorTable(256, 0), {});
    file.resize(length);
    pt::SetMemoryFiles({{"QUORVALIN", file}});
    const std::vector<PALETTEENTRY> entries = Load();
    // The number of entries that are wholly in the file: 82 bytes after the headers give 82 / 4 =
    // 20, in entries 0 to 19. Entry 20 gets the two bytes left over and may be a mixture, so the
    // comparison with the default starts at 21.
    const std::size_t whole = length > 54 ? (length - 54) / 4 : 0;
    for (std::size_t i = whole + 1; i < 256; ++i) EXPECT_EQ(RgbOf(entries[i]), RgbOf(DefaultEntry(static_cast<int>(i)))) << i;
  }
}

// The file kinds whose pixels the saver's own loader never reads take their
// palette by the same rules: the 1,024 bytes from offset 54, red and blue
// exchanged in the first n entries only for a 40-byte header of 8 bits or
// less; from a resource, the table after a header of 40 bytes or more.
struct FileKindCase {
  const char* name;
  bmp_test::BmpLayout layout;
  int exchanged;        // file: the first entries whose red and blue change places
  int fromResource;     // resource: the entries taken from its table
};

bmp_test::BmpLayout Kind(int headerSize, int bits, std::uint32_t compression, std::vector<std::uint8_t> rle = {}) {
  bmp_test::BmpLayout layout;
  layout.headerSize = headerSize;
  layout.bitCount = bits;
  layout.compression = compression;
  layout.width = 30;
  layout.height = 20;
  layout.rle = std::move(rle);
  // Only this compression has colour masks: five bits of red at the top, six of green and five of
  // blue at the bottom.
  if (compression == BI_BITFIELDS) {
    layout.masks[0] = 0xF800;
    layout.masks[1] = 0x07E0;
    layout.masks[2] = 0x001F;
  }
  return layout;
}

TEST_F(PaletteLoadingTest, TheOtherFileKindsGiveTheirPalettesByTheSameRules) {
  const std::vector<std::uint8_t> stream = {30, 1, 0, 0, 0, 3, 5, 6, 7, 0, 0, 1};
  // The last two numbers are the same for each kind, but for different reasons. A core header is
  // not 40 bytes long, so a file gets no exchange, and it is too short for a resource to give a
  // table; 16-bit bitmaps have no table to exchange or to take.
  const FileKindCase cases[] = {
      {"RLE8", Kind(40, 8, BI_RLE8, stream), 256, 256},
      {"RLE4", Kind(40, 4, BI_RLE4, stream), 16, 16},
      {"core header, 8 bits (RGB triples)", Kind(12, 8, BI_RGB), 0, 0},
      {"core header, 4 bits", Kind(12, 4, BI_RGB), 0, 0},
      {"16 bits, 5-5-5", Kind(40, 16, BI_RGB), 0, 0},
      {"16 bits, 5-6-5 masks", Kind(40, 16, BI_BITFIELDS), 0, 0},
  };
  for (const FileKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = bmp_test::BitmapFile(c.layout);
    pt::ClearProgramResources();
    pt::SetMemoryFiles({{"QUORVALIN", file}});
    std::vector<PALETTEENTRY> entries = Load();
    for (int i = 0; i < 256; ++i) {
      SCOPED_TRACE(i);
      const std::size_t at = 54 + 4 * static_cast<std::size_t>(i);
      // A small file can end before all 256 entries are filled, and those beyond its end must
      // still hold the default.
      if (at + 4 > file.size()) {
        EXPECT_EQ(RgbOf(entries[i]), RgbOf(DefaultEntry(i)));
        continue;
      }
      const std::uint8_t* raw = &file[at];
      // Either way the bytes come from the same place; the exchange decides only whether the first
      // or the third of them is red.
      const Rgb stored = i < c.exchanged ? Rgb{raw[2], raw[1], raw[0]} : Rgb{raw[0], raw[1], raw[2]};
      EXPECT_EQ(RgbOf(entries[i]), stored);
      EXPECT_EQ(entries[i].peFlags, raw[3]);
    }

    // The file is still there under the same name, but the resource is looked up first, so this
    // second load reads the resource alone.
    pt::SetProgramResources({{"QUORVALIN", bmp_test::WithoutFileHeader(file)}});
    entries = Load();
    const auto colors = bmp_test::ColorsOf(c.layout);
    for (int i = 0; i < 256; ++i) {
      SCOPED_TRACE(i);
      // The condition also guards the index: colors is read only for entries that the case takes
      // from the table, and not at all when fromResource is 0.
      const Rgb expected = i < c.fromResource ? Rgb{colors[static_cast<std::size_t>(i)].rgbRed,
                                                    colors[static_cast<std::size_t>(i)].rgbGreen,
                                                    colors[static_cast<std::size_t>(i)].rgbBlue}
                                              : RgbOf(DefaultEntry(i));
      EXPECT_EQ(RgbOf(entries[i]), expected);
      EXPECT_EQ(entries[i].peFlags, 0);
    }
  }
}

TEST_F(PaletteLoadingTest, NoPaletteWhenItCannotBeCreated) {
  IDirectDraw* directDraw = DirectDrawInMode();
  // The failure is set up after the object and its mode are in place, so it can only meet the
  // loader's own CreatePalette. TearDown releases the object.
  pt::AnswerDirectDrawCall("CreatePalette", DDERR_OUTOFMEMORY);
  EXPECT_EQ(LoadPaletteFromBitmap(directDraw, "QUORVALIN"), nullptr);
}

}  // namespace
}  // namespace saver_test
