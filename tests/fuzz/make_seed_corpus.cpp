// Writes the seed corpus (tests/fuzz/corpus/) of small bitmap files: one
// valid file for each depth, header, compression, mask layout and row order
// the parser takes, and files it refuses. Run by hand when the seeds should change:
//   make_seed_corpus <corpus directory>
// Files named valid-* must load, refused-* must be refused; the corpus test
// holds them to that, and to the resource inside a valid file loading too,
// but for *-past-table files, whose pixels only the file's offset finds. Crashers the fuzzer finds are added beside them as
// crash-* and only have to be survived.
#include "bmp_builder.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using bmp_test::BitmapFile;
using bmp_test::BmpLayout;
using bmp_test::MaskedLayout;
using bmp_test::RleLayout;

void Write(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteValid(const std::string& dir) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    for (int header : {40, 108, 124}) {
      BmpLayout layout;
      layout.bitCount = bits;
      layout.headerSize = header;
      layout.width = 5;
      layout.height = 3;
      layout.topDown = header == 108;
      Write(dir, "valid-" + std::to_string(bits) + "bit-header" + std::to_string(header) + (layout.topDown ? "-topdown" : "") + ".bmp",
            BitmapFile(layout));
    }
  }
  for (int bits : {1, 4, 8, 24}) {
    BmpLayout layout;
    layout.headerSize = 12;
    layout.bitCount = bits;
    layout.width = 5;
    layout.height = 3;
    Write(dir, "valid-core-" + std::to_string(bits) + "bit.bmp", BitmapFile(layout));
  }
  BmpLayout bitfields;
  bitfields.bitCount = 32;
  bitfields.compression = BI_BITFIELDS;
  Write(dir, "valid-32bit-bitfields.bmp", BitmapFile(bitfields));
  Write(dir, "valid-32bit-bitfields-blue-high.bmp", BitmapFile(MaskedLayout(32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u)));
  Write(dir, "valid-32bit-bitfields-10bit.bmp", BitmapFile(MaskedLayout(32, 0x3FF00000u, 0x000FFC00u, 0x000003FFu)));
  Write(dir, "valid-16bit-bitfields-565.bmp", BitmapFile(MaskedLayout(16, 0xF800u, 0x07E0u, 0x001Fu)));
  Write(dir, "valid-16bit-bitfields-555.bmp", BitmapFile(MaskedLayout(16, 0x7C00u, 0x03E0u, 0x001Fu)));
  Write(dir, "valid-16bit-bitfields-565-header124.bmp", BitmapFile(MaskedLayout(16, 0xF800u, 0x07E0u, 0x001Fu, 124)));
  Write(dir, "valid-16bit-bitfields-444-blue-high.bmp", BitmapFile(MaskedLayout(16, 0x000Fu, 0x00F0u, 0x0F00u)));
  // Channels wider than 8 bits, which keep their top 8.
  Write(dir, "valid-16bit-bitfields-red-11-bits.bmp", BitmapFile(MaskedLayout(16, 0x07FFu, 0, 0)));
  Write(dir, "valid-16bit-bitfields-blue-16-bits.bmp", BitmapFile(MaskedLayout(16, 0, 0, 0xFFFFu)));

  BmpLayout sixteen;
  sixteen.colors = bmp_test::RampColors(16);
  sixteen.colorsUsed = 16;
  sixteen.pixels.assign(12, 15);
  Write(dir, "valid-8bit-16colours.bmp", BitmapFile(sixteen));
  BmpLayout tooMany;
  tooMany.bitCount = 4;
  tooMany.colorsUsed = 300;
  Write(dir, "valid-4bit-colours-limited.bmp", BitmapFile(tooMany));
  // 256 colours said, 16 there: bfOffBits puts the pixels where the table
  // would go on.
  BmpLayout pastTable;
  pastTable.width = 6;
  pastTable.colors = bmp_test::RampColors(16);
  for (auto& v : pastTable.pixels = bmp_test::PixelsOf(pastTable)) v %= 16;
  Write(dir, "valid-8bit-colours-past-table.bmp", BitmapFile(pastTable));

  // Every RLE code: runs, absolute runs with and without their pad, a delta,
  // ends of line and of bitmap.
  Write(dir, "valid-rle8.bmp",
        BitmapFile(RleLayout(BI_RLE8, 6, 4, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 5, 0, 2, 1, 1, 0, 4, 6, 7, 8, 9, 0, 0, 1, 10, 0, 1})));
  Write(dir, "valid-rle4.bmp",
        BitmapFile(RleLayout(BI_RLE4, 7, 3, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 1, 1, 2, 0xAB, 0, 1})));
  // Runs and moves that leave the picture at its right edge and its top.
  Write(dir, "valid-rle8-cut-at-the-edges.bmp",
        BitmapFile(RleLayout(BI_RLE8, 6, 3, {10, 1, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 2, 100, 0, 2, 9, 0, 0, 0, 2, 0, 9, 3, 3, 0, 1})));
  // The data ends before its end of bitmap, inside an absolute run.
  Write(dir, "valid-rle8-data-ends-early.bmp", BitmapFile(RleLayout(BI_RLE8, 6, 2, {3, 2, 0, 0, 0, 5, 1, 2})));

  // Sides beyond 32768, where the pixels are few.
  BmpLayout wide;
  wide.bitCount = 1;
  wide.width = 40000;
  wide.height = 2;
  Write(dir, "valid-1bit-40000-wide.bmp", BitmapFile(wide));
  BmpLayout wideCore = wide;
  wideCore.headerSize = 12;
  wideCore.width = 65535;
  wideCore.height = 1;
  Write(dir, "valid-core-1bit-65535-wide.bmp", BitmapFile(wideCore));
}

void WriteRefused(const std::string& dir) {
  auto truncated = BitmapFile({});
  truncated.resize(truncated.size() - 1);
  Write(dir, "refused-truncated.bmp", truncated);
  auto huge = BitmapFile({});
  bmp_test::PutU32(huge, 14 + 4, 32768);
  bmp_test::PutU32(huge, 14 + 8, 32768);
  Write(dir, "refused-huge.bmp", huge);
  auto offset = BitmapFile({});
  bmp_test::PutU32(offset, 10, 0xFFFFFFF0u);
  Write(dir, "refused-offset.bmp", offset);

  const std::vector<std::uint8_t> stream = {3, 1, 0, 0, 2, 2, 0, 1};
  BmpLayout topDown = RleLayout(BI_RLE8, 6, 2, stream);
  topDown.topDown = true;
  Write(dir, "refused-rle8-topdown.bmp", BitmapFile(topDown));
  BmpLayout noSize = RleLayout(BI_RLE8, 6, 2, stream);
  noSize.imageSize = 0;
  Write(dir, "refused-rle8-no-size.bmp", BitmapFile(noSize));
  BmpLayout pastEnd = RleLayout(BI_RLE8, 6, 2, stream);
  pastEnd.imageSize = static_cast<std::uint32_t>(stream.size() + 4);
  Write(dir, "refused-rle8-size-past-the-end.bmp", BitmapFile(pastEnd));
  BmpLayout wrongDepth = RleLayout(BI_RLE4, 6, 2, stream);
  wrongDepth.bitCount = 8;
  Write(dir, "refused-rle4-at-8-bits.bmp", BitmapFile(wrongDepth));
  Write(dir, "refused-16bit-masks-overlap.bmp", BitmapFile(MaskedLayout(16, 0x7C00u, 0x07E0u, 0x001Fu)));
  BmpLayout core16;
  core16.headerSize = 12;
  core16.bitCount = 16;
  Write(dir, "refused-core-16bit.bmp", BitmapFile(core16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus <corpus directory>\n");
    return 1;
  }
  WriteValid(argv[1]);
  WriteRefused(argv[1]);
  return 0;
}
