// A program built with quorvalin_embed_resources: its module holds the
// bitmaps its resource script names (data/sample.rc), stored as the
// platform stores them, and they come back after a test replaced them.
#include "reset.h"
#include "resources.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Drops the 14-byte bitmap file header, which a bitmap resource is stored without. A file that is
// missing or no longer than the header gives an empty vector.
std::vector<std::uint8_t> FileLessHeader(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  return bytes.size() > 14 ? std::vector<std::uint8_t>(bytes.begin() + 14, bytes.end()) : std::vector<std::uint8_t>{};
}

// The length comes from the caller and is not asked of the resource, so size must not exceed what
// is stored. A name that is not found gives an empty vector.
std::vector<std::uint8_t> ResourceBytes(LPCSTR name, std::size_t size) {
  HRSRC found = FindResourceA(nullptr, name, RT_BITMAP);
  if (!found) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
  return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
}

// Resetting on both sides also keeps resources replaced by a test from reaching whatever runs next
// in the process.
class EmbeddedResources : public testing::Test {
 protected:
  void SetUp() override { platform::ResetGdiState(); }
  void TearDown() override { platform::ResetGdiState(); }
};

TEST_F(EmbeddedResources, TheScriptsBitmapsAreTheModulesOwn) {
  const auto one = FileLessHeader(QUORVALIN_SAMPLE_DIR "/one.bmp");
  const auto two = FileLessHeader(QUORVALIN_SAMPLE_DIR "/sub/two.bmp");
  // Without these checks an unreadable sample file would compare equal to a resource that was not
  // found, both being empty.
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  EXPECT_EQ(ResourceBytes("SAMPLE", one.size()), one);
  EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEA(101), two.size()), two);
  EXPECT_EQ(FindResourceA(nullptr, "FAKE", RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, "NOT", RT_BITMAP), nullptr);
}

TEST_F(EmbeddedResources, LoadImageReadsThemAsBitmaps) {
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "SAMPLE", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  // GetPixel reads through a device context, so the bitmap has to be selected into a memory one
  // first.
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  // one.bmp: top row orange, blue; bottom row blue, orange.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 128, 0));
  // The colours form a checkerboard, so rows loaded upside down would swap orange and blue at each
  // of the three points read.
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 40, 200));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 128, 0));
  DeleteDC(dc);
  // This load differs from the first in two ways: the resource is named by number, and no DIB
  // section is asked for.
  HBITMAP second = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(second, nullptr);
  dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, second);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
  DeleteDC(dc);
}

TEST_F(EmbeddedResources, ComeBackAfterATestReplacedThem) {
  platform::testing::ClearProgramResources();
  EXPECT_EQ(FindResourceA(nullptr, "SAMPLE", RT_BITMAP), nullptr);
  // Setting resources replaces the whole set and does not add to the script's own, so SAMPLE stays
  // absent.
  platform::testing::SetProgramResources({{"ELSE", {1}}});
  EXPECT_EQ(FindResourceA(nullptr, "SAMPLE", RT_BITMAP), nullptr);
  // The same reset that SetUp runs restores the embedded set, which is why the other tests can
  // rely on finding SAMPLE.
  platform::ResetGdiState();
  EXPECT_NE(FindResourceA(nullptr, "SAMPLE", RT_BITMAP), nullptr);
}

}  // namespace
