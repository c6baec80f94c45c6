// Choosing a palette entry for a colour, the way an indexed device shows a
// colour it does not hold.
#pragma once

#include <windows.h>

#include <span>

namespace platform::gdi {

struct Rgb {
  BYTE red = 0;
  BYTE green = 0;
  BYTE blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline Rgb RgbOf(COLORREF color) { return Rgb{GetRValue(color), GetGValue(color), GetBValue(color)}; }
inline COLORREF ColorOf(Rgb rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

// The index of the entry nearest to the colour by squared distance in red,
// green and blue: an exact match when there is one, the lowest index among
// equally near entries. 0 for an empty palette.
int NearestEntry(std::span<const Rgb> palette, Rgb color);

}  // namespace platform::gdi
