// LoadImageA from the program's resources and from files, scaling while
// loading, and the bitmap objects it makes (GetObjectA, DeleteObject).
#include "gdi_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using bmp_test::BmpLayout;
using gdi_test::DcWith;
using gdi_test::ExpectColorsOf;
using gdi_test::LoadAsResource;

// Loads small bitmaps through LoadImageA and checks what comes back: the header values, the raw
// bytes, the colours, and that the handle dies with its object. A test describes a picture as a
// BmpLayout, then either passes it to LoadAsResource or fills the resource and file tables itself
// through platform::testing. Results are read back with GetObjectA, mostly by way of InfoOf, or as
// pixels through a DC. The tables are not tied to a handle, so a test sets what it relies on
// before it calls LoadImageA.
class LoadImage : public gdi_test::GdiTest {};

// A failed query is reported but does not stop the caller, which then compares against a zeroed
// BITMAP.
BITMAP InfoOf(HBITMAP bitmap) {
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  return info;
}

TEST_F(LoadImage, FromTheProgramsResourcesKeepsDepthTableAndIndices) {
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    BmpLayout layout;
    layout.width = 7;
    layout.height = 5;
    layout.topDown = topDown;
    HBITMAP bitmap = LoadAsResource(layout);
    ASSERT_NE(bitmap, nullptr);
    const BITMAP info = InfoOf(bitmap);
    EXPECT_EQ(info.bmType, 0);
    EXPECT_EQ(info.bmWidth, 7);
    EXPECT_EQ(info.bmHeight, 5);
    // Rows are padded to a multiple of four bytes: 7 pixels of 8 bits take 7 bytes, rounded up to
    // 8.
    EXPECT_EQ(info.bmWidthBytes, 8);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 8);
    // This has to stop the test, because the comparison below reads through the pointer.
    ASSERT_NE(info.bmBits, nullptr);
    // The bits are the resource's own pixel bytes, in its row order.
    const auto expected = bmp_test::PixelBytes(layout);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(info.bmBits),
                                        static_cast<const std::uint8_t*>(info.bmBits) + expected.size()),
              expected);
    ExpectColorsOf(layout, bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST_F(LoadImage, ResourceNamesIgnoreCase) {
  platform::testing::SetProgramResources({{"QUORVALIN", bmp_test::PackedDib({})}});
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "Quorvalin", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  EXPECT_NE(bitmap, nullptr);
}

TEST_F(LoadImage, NoSuchBitmapGivesNothing) {
  // The same name exists both as a resource and as a file, so a null result comes from the
  // arguments of the case and not from a missing picture.
  platform::testing::SetProgramResources({{"QUORVALIN", bmp_test::PackedDib({})}});
  platform::testing::SetMemoryFiles({{"QUORVALIN", bmp_test::BitmapFile({})}});
  HINSTANCE self = GetModuleHandleA(nullptr);
  // The address of a local object gives a handle that is not null and cannot equal the program's
  // own.
  HINSTANCE__ otherModule{};
  const struct {
    const char* label;
    HINSTANCE module;
    const char* name;
    UINT type;
    int cx, cy;
    UINT flags;
  } cases[] = {
      {"another name", self, "OTHER", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION},
      {"no module and no LR_LOADFROMFILE (stock bitmaps)", nullptr, "QUORVALIN", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION},
      {"another module", &otherModule, "QUORVALIN", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION},
      {"an icon", self, "QUORVALIN", 1, 0, 0, LR_CREATEDIBSECTION},
      {"no name", self, nullptr, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION},
      {"negative width", self, "QUORVALIN", IMAGE_BITMAP, -4, 0, LR_CREATEDIBSECTION},
      {"negative height", self, "QUORVALIN", IMAGE_BITMAP, 0, -3, LR_CREATEDIBSECTION},
      {"scaled beyond what GDI holds", self, "QUORVALIN", IMAGE_BITMAP, 100000, 100000, LR_CREATEDIBSECTION},
      {"file of another name", nullptr, "QUORVALIN.BMP", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION},
      {"file by number", nullptr, MAKEINTRESOURCEA(5), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE},
  };
  // The number 5 in the last case is a pointer value with no string behind it, so it has to be
  // refused before it is read as a path. The 100000 x 100000 case would need 10,000,000,000 bytes
  // at 8 bits a pixel, more than a 32-bit size can express.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LoadImageA(c.module, c.name, c.type, c.cx, c.cy, c.flags), nullptr);
  }
}

// The two sources must not stand in for each other: the file has the very name asked for, yet the
// call for a resource may not fall back on it.
TEST_F(LoadImage, AModuleWithoutTheResourceGivesNothingButTheFileStillLoads) {
  platform::testing::ClearProgramResources();
  platform::testing::SetMemoryFiles({{"QUORVALIN", bmp_test::BitmapFile({})}});
  EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), "QUORVALIN", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_NE(LoadImageA(nullptr, "QUORVALIN", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr);
}

TEST_F(LoadImage, FromAFileOnDisk) {
  BmpLayout layout;
  layout.bitCount = 4;
  layout.width = 9;
  layout.height = 2;
  // The process id keeps test runs that go on side by side from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("gdi_load_image_" + std::to_string(::getpid()) + ".bmp");
  {
    const auto bytes = bmp_test::BitmapFile(layout);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadImageA opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  // Removed before the first assertion that can leave the test, so a failed load leaves no file
  // behind.
  std::filesystem::remove(path);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(InfoOf(bitmap).bmBitsPixel, 4);
  ExpectColorsOf(layout, bitmap);
  // The whole list is compared, so a second attempt or a changed path fails as well.
  EXPECT_EQ(platform::testing::FileOpenAttempts(), std::vector<std::string>{path.string()});
}

TEST_F(LoadImage, MissingOrMalformedFilesGiveNothing) {
  // Only the last byte is missing, the smallest cut there can be. PACKED has a complete bitmap but
  // no file header in front, and "/" exists but is a directory.
  auto truncated = bmp_test::BitmapFile({});
  truncated.pop_back();
  platform::testing::SetMemoryFiles({{"TRUNCATED", truncated}, {"PACKED", bmp_test::PackedDib({})}});
  for (const char* path : {"TRUNCATED", "PACKED", "/nonexistent/QUORVALIN", "/", ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION), nullptr);
  }
}

// Nearest-neighbour while loading: each pixel of the result takes the source
// pixel at (x * sourceWidth / width, y * sourceHeight / height).
TEST_F(LoadImage, AGivenSizeScalesThePicture) {
  BmpLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.colors = bmp_test::RampColors(8);
  layout.colorsUsed = 8;
  // Every pixel has an index of its own, so a colour in the result tells which source pixel it
  // came from. Doubled, the pixel at (5, 3) takes source (5 * 4 / 8, 3 * 2 / 4) = (2, 1), which is
  // index 6.
  layout.pixels = {0, 1, 2, 3,
                 4, 5, 6, 7};
  const struct {
    const char* label;
    int cx, cy;
    std::vector<std::uint32_t> indices;  // row-major from the top
  } cases[] = {
      {"doubled", 8, 4, {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 4, 4, 5, 5, 6, 6, 7, 7}},
      {"halved", 2, 1, {0, 2}},
      {"width only", 2, 0, {0, 2, 4, 6}},
      {"height only", 0, 1, {0, 1, 2, 3}},
      {"own size", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HBITMAP bitmap = LoadAsResource(layout, c.cx, c.cy);
    ASSERT_NE(bitmap, nullptr);
    const BITMAP info = InfoOf(bitmap);
    // A size of 0 keeps the source's size in that direction alone, so a width of 2 with a height
    // of 0 gives 2 x 2.
    const int w = c.cx ? c.cx : 4, h = c.cy ? c.cy : 2;
    // The size must be right before the loop runs, since c.indices has exactly w * h entries.
    ASSERT_EQ(info.bmWidth, w);
    ASSERT_EQ(info.bmHeight, h);
    EXPECT_EQ(info.bmBitsPixel, 8);
    HDC dc = DcWith(bitmap);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(GetPixel(dc, x, y), gdi_test::ColorOf(layout.colors[c.indices[static_cast<std::size_t>(y * w + x)]])) << x << "," << y;
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

// A null buffer asks for the size needed. A buffer one byte short gets 0 and no partial data,
// which the width still being 0 confirms.
TEST_F(LoadImage, GetObjectAsksForARoomyEnoughBuffer) {
  HBITMAP bitmap = LoadAsResource({});
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP) - 1, &info), 0);
  EXPECT_EQ(info.bmWidth, 0);
}

// The handle's value is used on after its object is gone, so each call has to recognise it as
// dead: no data, no second deletion, and no selection into a DC.
TEST_F(LoadImage, ADeletedBitmapIsGone) {
  HBITMAP bitmap = LoadAsResource({});
  ASSERT_TRUE(DeleteObject(bitmap));
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), 0);
  EXPECT_FALSE(DeleteObject(bitmap));
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  DeleteDC(dc);
}

}  // namespace
