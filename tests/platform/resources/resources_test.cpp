// FindResourceA, LoadResource and LockResource over the program module's
// table, with the table a test puts in place. This program embeds no
// resources of its own, so after a reset its module has none.
#include "bmp_builder.h"
#include "reset.h"
#include "resources.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The reset runs on both sides of a test, so a table put in place by one test is not there for the
// next, whichever fixture that belongs to.
class Resources : public testing::Test {
 protected:
  void SetUp() override { platform::ResetGdiState(); }
  void TearDown() override { platform::ResetGdiState(); }
};

// Takes ints so that calls can list plain numbers without a cast for each; a value above 255 would
// keep its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// The bytes behind a name, through the three calls as the saver makes them.
std::vector<std::uint8_t> Lock(HMODULE module, LPCSTR name, std::size_t size) {
  // A name that is not found gives an empty vector, so a test that compares with expected bytes
  // fails without touching a null handle.
  HRSRC found = FindResourceA(module, name, RT_BITMAP);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (!bytes) return {};
  // The size comes from the caller and is not checked against the resource; it must not exceed the
  // stored count, or the copy reads past the end.
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

TEST_F(Resources, ThisProgramsModuleHasNoneOfItsOwn) {
  EXPECT_EQ(FindResourceA(nullptr, "QUORVALIN", RT_BITMAP), nullptr);
}

// A null module and the handle from GetModuleHandleA(nullptr) mean the same module, and the name
// matches in either case. OTHER, the second entry, shows that the search goes on past the first.
TEST_F(Resources, FoundByNameInTheProgramModule) {
  const auto sheet = Bytes({40, 0, 0, 0, 1, 2, 3});
  platform::testing::SetProgramResources({{"QUORVALIN", sheet}, {"OTHER", Bytes({9})}});
  EXPECT_EQ(Lock(nullptr, "QUORVALIN", sheet.size()), sheet);
  EXPECT_EQ(Lock(GetModuleHandleA(nullptr), "QUORVALIN", sheet.size()), sheet);
  EXPECT_EQ(Lock(nullptr, "quorvalin", sheet.size()), sheet);
  EXPECT_EQ(Lock(nullptr, "OTHER", 1), Bytes({9}));
}

TEST_F(Resources, SizeIsTheStoredByteCount) {
  // The size is too large for 16 bits: a count cut to a WORD would come back as 64504 instead of
  // 326648.
  platform::testing::SetProgramResources({{"QUORVALIN", std::vector<std::uint8_t>(326648, 1)}, {"EMPTY", {}}});
  EXPECT_EQ(SizeofResource(nullptr, FindResourceA(nullptr, "QUORVALIN", RT_BITMAP)), 326648u);
  EXPECT_EQ(SizeofResource(GetModuleHandleA(nullptr), FindResourceA(nullptr, "QUORVALIN", RT_BITMAP)), 326648u);
  // An empty resource is still found, so its handle is not null although its size is 0. A size of
  // 0 alone therefore does not tell an empty resource from a bad handle, which also gives 0 below.
  HRSRC empty = FindResourceA(nullptr, "EMPTY", RT_BITMAP);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, empty), 0u);
  EXPECT_NE(LockResource(LoadResource(nullptr, empty)), nullptr);  // bytes of an empty resource still have an address
  HINSTANCE__ otherModule{};
  static int notAResource = 0;
  EXPECT_EQ(SizeofResource(&otherModule, FindResourceA(nullptr, "QUORVALIN", RT_BITMAP)), 0u);
  EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(&notAResource)), 0u);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

// MAKEINTRESOURCEA puts the number in the pointer value itself, so such a name must be recognised
// before anything reads it as text. The string "#101" means the same number, while "101" without
// the # is an ordinary text name that no entry has.
TEST_F(Resources, NumericNames) {
  platform::testing::SetProgramResources({{"#101", Bytes({7})}});
  EXPECT_EQ(Lock(nullptr, MAKEINTRESOURCEA(101), 1), Bytes({7}));
  EXPECT_EQ(Lock(nullptr, "#101", 1), Bytes({7}));
  EXPECT_EQ(FindResourceA(nullptr, "101", RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(102), RT_BITMAP), nullptr);
}

TEST_F(Resources, NothingOfAnotherNameTypeOrModule) {
  platform::testing::SetProgramResources({{"QUORVALIN", Bytes({1})}});
  HINSTANCE__ otherModule{};
  // Each row changes one part of a lookup that would succeed: the name, the type or the module.
  // The type given as the text "BITMAP" is a different type from the numeric RT_BITMAP, so it does
  // not match either.
  const struct {
    const char* label;
    HMODULE module;
    LPCSTR name;
    LPCSTR type;
  } cases[] = {
      {"another name", nullptr, "QUORVALIN2", RT_BITMAP},
      {"a prefix", nullptr, "QUORV", RT_BITMAP},
      {"no name", nullptr, nullptr, RT_BITMAP},
      {"an empty name", nullptr, "", RT_BITMAP},
      {"an icon", nullptr, "QUORVALIN", MAKEINTRESOURCEA(3)},
      {"a string table", nullptr, "QUORVALIN", MAKEINTRESOURCEA(6)},
      {"the type by a name", nullptr, "QUORVALIN", "BITMAP"},
      {"no type", nullptr, "QUORVALIN", nullptr},
      {"another module", &otherModule, "QUORVALIN", RT_BITMAP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FindResourceA(c.module, c.name, c.type), nullptr);
  }
}

// The table is put in place first, so the null result shows that clearing removed it.
TEST_F(Resources, AModuleWithoutResources) {
  platform::testing::SetProgramResources({{"QUORVALIN", Bytes({1})}});
  platform::testing::ClearProgramResources();
  EXPECT_EQ(FindResourceA(nullptr, "QUORVALIN", RT_BITMAP), nullptr);
}

TEST_F(Resources, BadHandlesGiveNothing) {
  platform::testing::SetProgramResources({{"QUORVALIN", Bytes({1, 2})}});
  HRSRC found = FindResourceA(nullptr, "QUORVALIN", RT_BITMAP);
  ASSERT_NE(found, nullptr);
  HINSTANCE__ otherModule{};
  // A real address that belongs to no table. It has to be refused because it is unknown, not
  // because it is null.
  static int notAResource = 0;
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(&notAResource)), nullptr);
  // The entry handle is good, but only together with the module it was found in.
  EXPECT_EQ(LoadResource(&otherModule, found), nullptr);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  EXPECT_EQ(LockResource(&notAResource), nullptr);
  // The handle of the entry is not the handle of its bytes.
  EXPECT_EQ(LockResource(found), nullptr);
}

// As a module's resources live as long as the module, bytes already locked
// stay readable when a test puts another table in place, until the reset.
TEST_F(Resources, EarlierTablesLiveUntilTheReset) {
  platform::testing::SetProgramResources({{"QUORVALIN", Bytes({1, 2, 3})}});
  HRSRC first = FindResourceA(nullptr, "QUORVALIN", RT_BITMAP);
  HGLOBAL firstBytes = LoadResource(nullptr, first);
  platform::testing::SetProgramResources({{"QUORVALIN", Bytes({4, 5, 6})}});
  // The handle from LoadResource is the address of the bytes, so locking returns the same value
  // and the comparison below can read through it. The assertion stops the test before that read if
  // the old table is no longer known.
  ASSERT_EQ(LockResource(firstBytes), firstBytes);
  EXPECT_EQ(std::memcmp(firstBytes, Bytes({1, 2, 3}).data(), 3), 0);
  EXPECT_EQ(Lock(nullptr, "QUORVALIN", 3), Bytes({4, 5, 6}));

  // The reset ends the life of both tables. The old handles are now just passed as values, not
  // read through, and both calls must refuse them.
  platform::ResetGdiState();
  EXPECT_EQ(LoadResource(nullptr, first), nullptr);
  EXPECT_EQ(LockResource(firstBytes), nullptr);
}

TEST_F(Resources, LoadImageFindsTheTableInUse) {
  // A 1 x 1 8-bit DIB with one colour, as a resource holds it.
  bmp_test::BmpLayout dot;
  dot.width = 1;
  dot.height = 1;
  dot.colorsUsed = 1;
  dot.colors = {RGBQUAD{0, 0, 0xFF, 0}};  // red
  dot.pixels = {0};
  platform::testing::SetProgramResources({{"DOT", bmp_test::PackedDib(dot)}});
  // Without LR_LOADFROMFILE the name is looked up in the module's resources. A width and height of
  // 0 without LR_DEFAULTSIZE keep the bitmap's own size, here 1 x 1.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "DOT", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  // The pixel holds index 0, which leads to the one colour in the table. RGBQUAD lists blue first,
  // so its 0xFF in third place is the red that RGB takes as its first argument.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
}

}  // namespace
