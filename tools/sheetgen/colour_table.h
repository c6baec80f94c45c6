#pragma once

#include <array>
#include <cstdint>

// The sheet's 256 colours: index 0 is the black background (the saver's
// colour key), the rest are shading ramps for the disc's two materials.
// Every entry is a distinct colour and none but index 0 is black, so a copy
// of the picture by colour lands on the same indices.

namespace sheetgen {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour in sRGB-like units 0..255, kept as double while shading.
struct Colour {
  double r = 0.0, g = 0.0, b = 0.0;
};

enum class Ramp { kGold, kEnamel };

// Colour of a ramp at a shading level in [0, 1]: 0 is near black, 1 near
// white. Levels outside are clamped.
Colour RampColour(Ramp ramp, double level);

// Each channel clamped to 0..255 and rounded to the nearest whole level,
// halves up.
Rgb Rounded(Colour c);

using ColourTable = std::array<Rgb, 256>;

// Index 0 black, then the gold ramp, the enamel ramp, and white last.
const ColourTable& SheetColourTable();

// Nearest entry of the table other than 0 to the colour (ties go to the
// lower index). Drawing pixels never take index 0, however dark.
std::uint8_t NearestDrawingIndex(const ColourTable& table, Rgb colour);

}  // namespace sheetgen
