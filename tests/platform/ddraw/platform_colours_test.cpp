// Colours as the platform keeps them where a program does not choose them:
// the entries 0 and 255 of a palette made without DDPCAPS_ALLOW256, and the
// display's colours while no palette is attached to the primary.
#include <array>
#include <string>

#include "ddraw_test_support.h"

namespace ddraw_test {
namespace {

using namespace platform::testing;

using PlatformColours = DirectDrawTest;

bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

std::string Show(const PALETTEENTRY& e) {
  return "(" + std::to_string(e.peRed) + "," + std::to_string(e.peGreen) + "," + std::to_string(e.peBlue) + "," +
         std::to_string(e.peFlags) + ")";
}

// Every entry coloured, none black or white, some with flags.
std::array<PALETTEENTRY, 256> OddColours() {
  std::array<PALETTEENTRY, 256> colours{};
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<BYTE>(10 + i % 200), static_cast<BYTE>(20 + i % 100), static_cast<BYTE>(30 + i % 50),
                  static_cast<BYTE>(i % 3 == 0 ? 4 : 0)};
  return colours;
}

TEST_F(PlatformColours, WithoutAllow256EntriesZeroAnd255StayBlackAndWhite) {
  SetUpDisplay();
  const PALETTEENTRY black{0, 0, 0, 0};
  const PALETTEENTRY white{255, 255, 255, 0};
  struct Case {
    const char* name;
    DWORD flags;
    bool reserved;
  };
  for (const Case& c : {Case{"8-bit", DDPCAPS_8BIT, true}, Case{"8-bit allowing 256", DDPCAPS_8BIT | DDPCAPS_ALLOW256, false}}) {
    SCOPED_TRACE(c.name);
    std::array<PALETTEENTRY, 256> given = OddColours();
    IDirectDrawPalette* made = nullptr;
    ASSERT_EQ(directDraw->CreatePalette(c.flags, given.data(), &made, nullptr), DD_OK);

    auto expectHeld = [&](const char* when) {
      SCOPED_TRACE(when);
      std::array<PALETTEENTRY, 256> read{};
      ASSERT_EQ(made->GetEntries(0, 0, 256, read.data()), DD_OK);
      for (int i = 0; i < 256; ++i) {
        PALETTEENTRY want = given[i];
        if (c.reserved && (i == 0 || i == 255)) {
          want = i == 0 ? black : white;
          want.peFlags = given[i].peFlags;  // only the colour is the platform's
        }
        EXPECT_TRUE(SameEntry(read[i], want)) << "entry " << i << ": " << Show(read[i]) << ", not " << Show(want);
      }
      EXPECT_TRUE(SameEntry(PaletteEntriesGiven(made)->at(0), given[0])) << "as given, for the tests";
    };
    expectHeld("made");

    // SetEntries answers DD_OK for the reserved entries and leaves them.
    PALETTEENTRY first{90, 91, 92, 4};
    PALETTEENTRY last{93, 94, 95, 1};
    ASSERT_EQ(made->SetEntries(0, 0, 1, &first), DD_OK);
    ASSERT_EQ(made->SetEntries(0, 255, 1, &last), DD_OK);
    given[0] = first;
    given[255] = last;
    expectHeld("after setting 0 and 255 alone");
    for (auto& e : given) e.peGreen = static_cast<BYTE>(e.peGreen + 1);
    ASSERT_EQ(made->SetEntries(0, 0, 256, given.data()), DD_OK);
    expectHeld("after setting all 256");

    // The display shows what the palette holds.
    ASSERT_EQ(primary->SetPalette(made), DD_OK);
    const auto shown = DisplayPaletteNow();
    EXPECT_EQ(RGB(shown[0].peRed, shown[0].peGreen, shown[0].peBlue),
              c.reserved ? RGB(0, 0, 0) : RGB(given[0].peRed, given[0].peGreen, given[0].peBlue));
    EXPECT_EQ(RGB(shown[255].peRed, shown[255].peGreen, shown[255].peBlue),
              c.reserved ? RGB(255, 255, 255) : RGB(given[255].peRed, given[255].peGreen, given[255].peBlue));
    ASSERT_EQ(primary->SetPalette(nullptr), DD_OK);
    made->Release();
  }
}

// The platform's colours for an 8-bit display with no palette: its twenty
// static colours at 0-9 and 246-255, and between them its default 8-bit
// colour table, red from index bits 0-2, green from 3-5, blue from 6-7.
PALETTEENTRY DefaultColour(int i) {
  static constexpr BYTE kStatic[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0}, {0, 0, 128},   {128, 0, 128}, {0, 128, 128},
      {192, 192, 192}, {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164}, {128, 128, 128},
      {255, 0, 0},     {0, 255, 0},     {255, 255, 0},   {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  if (i < 10 || i >= 246) {
    const BYTE* c = kStatic[i < 10 ? i : i - 236];
    return {c[0], c[1], c[2], 0};
  }
  return {static_cast<BYTE>((i & 7) * 32), static_cast<BYTE>(((i >> 3) & 7) * 32), static_cast<BYTE>((i >> 6) * 64), 0};
}

TEST_F(PlatformColours, WithoutAPaletteSurfacesReadAndMatchThroughTheDefaultColourTable) {
  CreateDirectDraw();
  TakeExclusiveMode();
  SetMode();
  CreateChain();
  sheet = MakeSurface(16, 16);
  Paint(sheet, [](int x, int y) { return static_cast<std::uint8_t>(y * 16 + x); });

  const auto shown = DisplayPaletteNow();
  HDC dc = nullptr;
  ASSERT_EQ(sheet->GetDC(&dc), DD_OK);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const PALETTEENTRY want = DefaultColour(i);
    EXPECT_TRUE(SameEntry(shown[i], want)) << Show(shown[i]) << ", not " << Show(want);
    EXPECT_EQ(GetPixel(dc, i % 16, i / 16), RGB(want.peRed, want.peGreen, want.peBlue));
  }
  // A colour the table holds twice goes to its lower index; one it lacks to
  // the nearest entry.
  struct Match {
    const char* name;
    COLORREF colour;
    int index;
  };
  for (const Match& m : {Match{"grey, at 164 and 248", RGB(128, 128, 128), 164},
                         Match{"dark green, at 2 and 32", RGB(0, 128, 0), 2},
                         Match{"pure red, static only", RGB(255, 0, 0), 249},
                         Match{"in the table only", RGB(64, 32, 0), 10},
                         Match{"near a table entry", RGB(70, 30, 5), 10},
                         Match{"off-white", RGB(250, 250, 250), 255}}) {
    SCOPED_TRACE(m.name);
    SetPixel(dc, 0, 0, m.colour);
    EXPECT_EQ(SurfaceFrame(sheet)->At(0, 0), m.index);
  }
  ASSERT_EQ(sheet->ReleaseDC(dc), DD_OK);
}

}  // namespace
}  // namespace ddraw_test
