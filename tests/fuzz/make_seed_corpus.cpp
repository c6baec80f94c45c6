// Writes the seed corpus (tests/fuzz/corpus/) of small bitmap files: one
// valid file for each depth, header size and row order the parser takes,
// and a few it refuses. Run by hand when the seeds should change:
//   make_seed_corpus <corpus directory>
// Files named valid-* must load, refused-* must be refused; the corpus test
// holds them to that. Crashers the fuzzer finds are added beside them as
// crash-* and only have to be survived.
#include "bmp_builder.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

void Write(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus <corpus directory>\n");
    return 1;
  }
  const std::string dir = argv[1];
  for (int bits : {1, 4, 8, 24, 32}) {
    for (int header : {40, 108, 124}) {
      bmp_test::BmpLayout layout;
      layout.bitCount = bits;
      layout.headerSize = header;
      layout.width = 5;
      layout.height = 3;
      layout.topDown = header == 108;
      Write(dir, "valid-" + std::to_string(bits) + "bit-header" + std::to_string(header) + (layout.topDown ? "-topdown" : "") + ".bmp",
            bmp_test::BitmapFile(layout));
    }
  }
  bmp_test::BmpLayout bitfields;
  bitfields.bitCount = 32;
  bitfields.compression = BI_BITFIELDS;
  Write(dir, "valid-32bit-bitfields.bmp", bmp_test::BitmapFile(bitfields));
  bmp_test::BmpLayout sixteen;
  sixteen.colors = bmp_test::RampColors(16);
  sixteen.colorsUsed = 16;
  sixteen.pixels.assign(12, 15);
  Write(dir, "valid-8bit-16colours.bmp", bmp_test::BitmapFile(sixteen));
  bmp_test::BmpLayout tooMany;
  tooMany.bitCount = 4;
  tooMany.colorsUsed = 300;
  Write(dir, "valid-4bit-colours-limited.bmp", bmp_test::BitmapFile(tooMany));

  bmp_test::BmpLayout rle;
  auto rleFile = bmp_test::BitmapFile(rle);
  bmp_test::PutU32(rleFile, 14 + 16, 1);
  Write(dir, "refused-rle8.bmp", rleFile);
  auto truncated = bmp_test::BitmapFile({});
  truncated.resize(truncated.size() - 1);
  Write(dir, "refused-truncated.bmp", truncated);
  auto huge = bmp_test::BitmapFile({});
  bmp_test::PutU32(huge, 14 + 4, 32768);
  bmp_test::PutU32(huge, 14 + 8, 32768);
  Write(dir, "refused-huge.bmp", huge);
  auto offset = bmp_test::BitmapFile({});
  bmp_test::PutU32(offset, 10, 0xFFFFFFF0u);
  Write(dir, "refused-offset.bmp", offset);
  return 0;
}
