/*
 * Probes the display held in displayState and turns the answers into notes and records whose names
 * begin with "answers.". Three probes run in turn: copies with empty or inverted rectangles,
 * palettes made and given back on the spot, and colour matching while the primary's palette is
 * changed between readings. The result codes are themselves the data, so the functions return
 * nothing. Sheet and primary are borrowed from the display, so the matching puts back the pixel it
 * writes and the palette it replaces.
 */
#include "platform_answers.h"

#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/bitmap_loaders.h"
#include "display/display_state.h"
#include "surface_reading.h"

namespace {

void EmptyRectangleAnswers(DumpFile& dump) {
  struct Copy {
    const char* name;
    DWORD x, y;
    RECT source;  // as the composition computes it for a sprite of frame 0
  };
  // A sprite left of the screen starts its source at -x and is drawn at column 0; one near the
  // right edge ends its source at 639 - x. So x = -113 gives left 113 against right 113, which is
  // empty, x = -114 gives left 114, which is inverted, and x = 639 gives a right of 0. Rows work
  // the same way with 118 and 479.
  static const Copy kCopies[] = {
      {"x-639", 639, 0, {0, 0, 0, 118}},        {"x-minus-113", 0, 0, {113, 0, 113, 118}},
      {"x-minus-114", 0, 0, {114, 0, 113, 118}}, {"y-479", 0, 479, {0, 0, 113, 0}},
      {"y-minus-118", 0, 0, {0, 118, 113, 118}}, {"y-minus-119", 0, 0, {0, 119, 113, 118}},
      {"both-inverted", 0, 0, {114, 119, 113, 118}},
  };
  std::string text;
  for (const Copy& copy : kCopies) {
    // BltFast takes a pointer to a non-const RECT, so the constant table's entry is copied first.
    RECT source = copy.source;
    const HRESULT result =
        displayState.backBuffer->BltFast(copy.x, copy.y, displayState.spriteSheet, &source, DDBLTFAST_SRCCOLORKEY);
    text += std::string(copy.name) + " " + Hex(static_cast<DWORD>(result)) + "\n";
  }
  dump.Note("answers.bltfast-empty-rectangles", text);
}

std::string Entry(int index, const PALETTEENTRY& e) {
  char text[40];
  std::snprintf(text, sizeof(text), " %d=(%d,%d,%d,%d)", index, e.peRed, e.peGreen, e.peBlue, e.peFlags);
  return text;
}

void ReservedEntryAnswers(DumpFile& dump) {
  for (DWORD flags : {DWORD{DDPCAPS_8BIT}, DWORD{DDPCAPS_8BIT | DDPCAPS_ALLOW256}}) {
    PALETTEENTRY entries[256] = {};
    // Entries 0 and 255 start with flags 1 and 4 and are later set with 4 and 1, so each end of
    // the palette meets both values.
    entries[0] = {10, 20, 30, 1};
    entries[1] = {1, 2, 3, 0};
    entries[2] = {7, 8, 9, 4};     // PC_NOCOLLAPSE
    entries[3] = {11, 12, 13, 1};  // PC_RESERVED
    entries[255] = {40, 50, 60, 4};
    IDirectDrawPalette* palette = nullptr;
    const HRESULT created = displayState.directDraw->CreatePalette(flags, entries, &palette, nullptr);
    std::string text = "create " + Hex(static_cast<DWORD>(created));
    // When creation fails, the note still goes out with the creation result alone.
    if (palette) {
      PALETTEENTRY read[256] = {};
      palette->GetEntries(0, 0, 256, read);
      for (int i : {0, 1, 2, 3, 255}) text += Entry(i, read[i]);
      text += "\n";
      PALETTEENTRY first = {90, 91, 92, 4};
      PALETTEENTRY last = {93, 94, 95, 1};
      const HRESULT setFirst = palette->SetEntries(0, 0, 1, &first);
      const HRESULT setLast = palette->SetEntries(0, 255, 1, &last);
      palette->GetEntries(0, 0, 256, read);
      text += "set " + Hex(static_cast<DWORD>(setFirst)) + " " + Hex(static_cast<DWORD>(setLast));
      for (int i : {0, 255}) text += Entry(i, read[i]);
      text += "\n";
      palette->Release();
    }
    dump.Note(flags & DDPCAPS_ALLOW256 ? "answers.palette-allow256" : "answers.palette-8bit", text);
  }
}

// Colours to match: the platform's twenty static colours, colours halfway
// between two levels of the 3-3-2 palette (ties), and a spread from a fixed
// generator.
std::vector<COLORREF> ColorsToMatch() {
  std::vector<COLORREF> colors = {
      RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
      RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
      RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
      RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
      RGB(18, 0, 0),      RGB(0, 18, 0),      RGB(54, 54, 0),     RGB(18, 18, 0),     RGB(127, 127, 127),
  };
  // The fixed seed gives both targets the same forty colours; unsigned arithmetic wraps, and the
  // mask leaves the top byte of the COLORREF zero.
  unsigned state = 2024;
  for (int i = 0; i < 40; ++i) {
    state = state * 1103515245u + 12345u;
    colors.push_back(static_cast<COLORREF>((state >> 4) & 0xFFFFFFu));
  }
  return colors;
}

// The colour a device context on the sheet reads for each index: the colour
// table it draws and matches through. Pixel (0, 0) takes each index through
// a lock and is read back by GetPixel; its own value is put back afterwards.
void ColorTableAnswers(DumpFile& dump, const std::string& name) {
  IDirectDrawSurface* sheet = displayState.spriteSheet;
  PALETTEENTRY table[256] = {};
  std::uint8_t saved = 0;
  // Passes 0 to 255 each read one index; pass 256 only writes the saved pixel back and leaves the
  // loop before the table, which has 256 entries, is touched.
  for (int index = 0; index <= 256; ++index) {
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(description);
    if (sheet->Lock(nullptr, &description, 0, nullptr) != DD_OK) return;
    auto* first = static_cast<std::uint8_t*>(description.lpSurface);
    if (index == 0) saved = *first;
    *first = static_cast<std::uint8_t>(index < 256 ? index : saved);
    // The lock must end before GetDC, which DirectDraw refuses on a locked surface.
    sheet->Unlock(nullptr);
    if (index == 256) break;
    HDC dc;
    if (sheet->GetDC(&dc) != DD_OK) return;
    const COLORREF color = GetPixel(dc, 0, 0);
    sheet->ReleaseDC(dc);
    table[index] = {GetRValue(color), GetGValue(color), GetBValue(color), 0};
  }
  dump.Palette(name, table);
}

// A sheet loaded while the primary shows other colours than its own: every
// pixel goes to the nearest colour the display has.
void MatchingAnswers(DumpFile& dump) {
  const std::vector<COLORREF> colors = ColorsToMatch();
  ColorTableAnswers(dump, "answers.dc-colors-display-palette");
  // The null name asks the loader for its default 3-3-2 palette instead of a bitmap's colours.
  // Without that palette its two records are left out, and the readings with no palette still
  // follow.
  IDirectDrawPalette* steps = LoadPaletteFromBitmap(displayState.directDraw, nullptr);
  if (steps) {
    displayState.primary->SetPalette(steps);
    DumpMatchedColors(dump, "answers.match-colors-332-palette", colors);
    DumpSheetFromBitmap(dump, "answers.sheet-332-palette");
  }
  displayState.primary->SetPalette(nullptr);
  DumpMatchedColors(dump, "answers.match-colors-no-palette", colors);
  ColorTableAnswers(dump, "answers.dc-colors-no-palette");
  DumpSheetFromBitmap(dump, "answers.sheet-no-palette");
  // Later steps of the dump compose frames on this primary, so its own palette has to be back
  // before returning.
  displayState.primary->SetPalette(displayState.palette);
  if (steps) steps->Release();
}

}  // namespace

// The copies aim at the back buffer, which the caller has already recorded by the time this runs.
void DumpPlatformAnswers(DumpFile& dump) {
  EmptyRectangleAnswers(dump);
  ReservedEntryAnswers(dump);
  MatchingAnswers(dump);
}
