// Every file kind LoadImageA takes, decoded by ImageMagick as well: files of
// our own making (every code of the RLE forms, masks of every width) and
// files ImageMagick writes itself (its palette BMP3 is RLE8, its BMP2 has a
// core header, its 16-bit BMP has bit fields). Each pixel the file gives a
// colour must have ImageMagick's, to the precision its channel has. Skipped
// where ImageMagick is not installed.
#include "gdi_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bmp_test::BmpLayout;

// The program, or "" when the build found none.
const std::string kImageMagick = QUORVALIN_IMAGEMAGICK;

// A picture as ImageMagick reads it: 16 bits a channel, red, green, blue.
struct Decoded {
  std::vector<std::uint16_t> samples;
  std::string errors;
};

Decoded DecodeWithImageMagick(const fs::path& file) {
  const fs::path errors = file.string() + ".err";
  const std::string command = "'" + kImageMagick + "' '" + file.string() + "' -depth 16 -endian LSB rgb:- 2>'" +
                              errors.string() + "'";
  Decoded decoded;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return decoded;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  ::pclose(pipe);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) decoded.samples.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
  std::ifstream in(errors);
  decoded.errors.assign(std::istreambuf_iterator<char>(in), {});
  return decoded;
}

bool RunImageMagick(const std::vector<std::string>& arguments) {
  std::string command = "'" + kImageMagick + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>/dev/null";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How many of a channel's bits both decoders can be held to: all of a
// channel of up to 8 bits, the top 8 of a wider one (a colour has 8).
struct Precision {
  int red = 8, green = 8, blue = 8;
};

int Bits(std::uint32_t mask) {
  int bits = 0;
  for (; mask; mask &= mask - 1) ++bits;
  return bits < 8 ? bits : 8;
}

class IndependentDecoder : public gdi_test::GdiTest {
 protected:
  void SetUp() override {
    gdi_test::GdiTest::SetUp();
    if (kImageMagick.empty() || ::access(kImageMagick.c_str(), X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
    dir_ = fs::temp_directory_path() / ("quorvalin_decoder_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
    gdi_test::GdiTest::TearDown();
  }

  fs::path Save(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::vector<std::uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Loads the file as the saver does and compares every pixel with
  // ImageMagick's decoding of the same file; with `given` (top row first),
  // only the pixels marked '#' there.
  static void ExpectSamePixels(const fs::path& file, Precision precision, const std::vector<std::string>& given = {}) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr) << "our layer refused it";
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    const Decoded theirs = DecodeWithImageMagick(file);
    const std::size_t pixels = static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight);
    ASSERT_EQ(theirs.samples.size(), 3 * pixels) << "ImageMagick decoded no " << info.bmWidth << " x " << info.bmHeight
                                                 << " picture: " << theirs.errors;
    HDC dc = gdi_test::DcWith(bitmap);
    int mismatches = 0;
    for (int y = 0; y < info.bmHeight && mismatches < 5; ++y) {
      for (int x = 0; x < info.bmWidth && mismatches < 5; ++x) {
        if (!given.empty() && given[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != '#') continue;
        const COLORREF ours = GetPixel(dc, x, y);
        const std::uint16_t* s = &theirs.samples[3 * (static_cast<std::size_t>(y) * info.bmWidth + x)];
        const bool same = (GetRValue(ours) >> (8 - precision.red)) == (s[0] >> (16 - precision.red)) &&
                          (GetGValue(ours) >> (8 - precision.green)) == (s[1] >> (16 - precision.green)) &&
                          (GetBValue(ours) >> (8 - precision.blue)) == (s[2] >> (16 - precision.blue));
        if (!same) {
          ++mismatches;
          ADD_FAILURE() << "(" << x << ", " << y << "): ours (" << int(GetRValue(ours)) << ", " << int(GetGValue(ours))
                        << ", " << int(GetBValue(ours)) << "), ImageMagick's (" << (s[0] >> 8) << ", " << (s[1] >> 8)
                        << ", " << (s[2] >> 8) << ")";
        }
      }
    }
    DeleteDC(dc);
    DeleteObject(bitmap);
  }

  fs::path dir_;
};

BmpLayout Masked(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue, int header = 40) {
  BmpLayout layout = bmp_test::MaskedLayout(bits, red, green, blue, header);
  layout.width = 23;
  layout.height = 7;
  return layout;
}

BmpLayout Rle(std::uint32_t compression, int width, int height, std::vector<std::uint8_t> data) {
  BmpLayout layout = bmp_test::RleLayout(compression, width, height, std::move(data));
  // ImageMagick reads as many entries as the count says, before bfOffBits.
  layout.colorsUsed = 1u << layout.bitCount;
  return layout;
}

BmpLayout Core(int bits) {
  BmpLayout layout;
  layout.headerSize = 12;
  layout.bitCount = bits;
  layout.width = 19;
  layout.height = 6;
  return layout;
}

// The RLE files keep to what the format fixes: every run stays inside its
// row, and the codes lead out of the picture (past the last pixel, or by an
// end of line on the top row) before the end of bitmap. The pixels a delta or
// an end of line skips get no colour from the file; the format leaves them
// open, so they are not compared. Not here, as the format leaves them open
// too and decoders differ: a run longer than what is left of its row, which
// ImageMagick carries on into the next row where the platform drops it; an
// end of bitmap before the picture's end, or data that stops there, which
// ImageMagick refuses ("unexpected end-of-file") where the platform keeps what
// came before and index 0 elsewhere (rle_decode_test.cpp holds both, and the
// frame comparison under Wine the first).
TEST_F(IndependentDecoder, FilesOfOurOwnMaking) {
  BmpLayout sixteen;
  sixteen.bitCount = 16;
  sixteen.width = 23;
  sixteen.height = 7;
  const struct {
    const char* name;
    BmpLayout layout;
    Precision precision;
    std::vector<std::string> given = {};  // top row first: '#' a pixel the codes give, '.' one they skip
  } cases[] = {
      {"16 bits, 5-5-5", sixteen, {5, 5, 5}},
      {"16 bits, bit fields 5-6-5", Masked(16, 0xF800u, 0x07E0u, 0x001Fu), {5, 6, 5}},
      {"16 bits, bit fields 5-5-5", Masked(16, 0x7C00u, 0x03E0u, 0x001Fu), {5, 5, 5}},
      {"16 bits, bit fields 5-6-5, 124-byte header", Masked(16, 0xF800u, 0x07E0u, 0x001Fu, 124), {5, 6, 5}},
      {"32 bits, blue high", Masked(32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u), {}},
      {"32 bits, 10 bits a channel", Masked(32, 0x3FF00000u, 0x000FFC00u, 0x000003FFu), {}},
      {"core header, 1 bit", Core(1), {}},
      {"core header, 4 bits", Core(4), {}},
      {"core header, 8 bits", Core(8), {}},
      {"core header, 24 bits", Core(24), {}},
      {"RLE8: runs, absolute runs, a delta, ends of line",
       Rle(BI_RLE8, 6, 4, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 1, 5, 0, 2, 1, 1, 0, 4, 6, 7, 8, 9, 0, 0, 1, 10, 0, 0, 0, 1}),
       {},
       {"#.....", "..####", "#.....", "######"}},
      {"RLE4: runs, absolute runs, a delta",
       Rle(BI_RLE4, 7, 3, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 0, 1, 2, 0xAB, 0, 1}),
       {},
       {".....##", "#####..", "#####.."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Precision precision = c.layout.compression == BI_BITFIELDS
                                    ? Precision{Bits(c.layout.masks[0]), Bits(c.layout.masks[1]), Bits(c.layout.masks[2])}
                                    : c.precision;
    ExpectSamePixels(Save("ours.bmp", bmp_test::BitmapFile(c.layout)), precision, c.given);
  }
}

// A picture with a little of everything: flat parts (runs), noise (absolute
// runs), a gradient (many colours), as a binary PPM.
std::vector<std::uint8_t> SourcePicture(int width, int height) {
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool flat = x < width / 3;
      const std::uint32_t noise = static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u;
      bytes.push_back(static_cast<std::uint8_t>(flat ? 200 : x * 255 / width));
      bytes.push_back(static_cast<std::uint8_t>(flat ? 40 : (noise >> 24)));
      bytes.push_back(static_cast<std::uint8_t>(flat ? 90 : y * 255 / height));
    }
  return bytes;
}

TEST_F(IndependentDecoder, FilesImageMagickWrites) {
  const fs::path source = Save("source.ppm", SourcePicture(41, 13));
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::uint32_t headerSize;
    int bits;
    std::uint32_t compression;
    Precision precision;
  } cases[] = {
      {"palette BMP3 (RLE8)", {"-colors", "24", "-type", "Palette", "BMP3:"}, 40, 8, BI_RLE8, {}},
      {"palette BMP3 of 200 colours (RLE8)", {"-colors", "200", "-type", "Palette", "BMP3:"}, 40, 8, BI_RLE8, {}},
      {"BMP2 of 2 colours (core, 1 bit)", {"-colors", "2", "-type", "Palette", "BMP2:"}, 12, 1, BI_RGB, {}},
      {"BMP2 of 16 colours (core, 4 bits)", {"-colors", "16", "-type", "Palette", "BMP2:"}, 12, 4, BI_RGB, {}},
      {"BMP2 of 200 colours (core, 8 bits)", {"-colors", "200", "-type", "Palette", "BMP2:"}, 12, 8, BI_RGB, {}},
      {"BMP2 in true colour (core, 24 bits)", {"-type", "TrueColor", "BMP2:"}, 12, 24, BI_RGB, {}},
      {"BMP, 5-6-5", {"-define", "bmp:subtype=RGB565", "BMP:"}, 124, 16, BI_BITFIELDS, {5, 6, 5}},
      {"BMP, 5-5-5", {"-define", "bmp:subtype=RGB555", "BMP:"}, 124, 16, BI_BITFIELDS, {5, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "written.bmp";
    std::vector<std::string> arguments = {source.string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end() - 1);
    arguments.push_back(c.options.back() + file.string());
    ASSERT_TRUE(RunImageMagick(arguments));
    // The file is of the kind the case is about.
    const auto bytes = Read(file);
    ASSERT_GE(bytes.size(), 14u + 16u);
    std::uint32_t headerSize = 0;
    std::memcpy(&headerSize, &bytes[14], 4);
    ASSERT_EQ(headerSize, c.headerSize);
    const int bits = headerSize == 12 ? bytes[24] | (bytes[25] << 8) : bytes[28] | (bytes[29] << 8);
    ASSERT_EQ(bits, c.bits);
    if (headerSize != 12) {
      std::uint32_t compression = 0;
      std::memcpy(&compression, &bytes[30], 4);
      ASSERT_EQ(compression, c.compression);
    }
    ExpectSamePixels(file, c.precision);
  }
}

}  // namespace
