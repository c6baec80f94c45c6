/*
 * Builds the sheet's 256-entry palette and finds the entry closest to a given colour. Gold and
 * enamel ramps, each linear between fixed keys, are sampled into indices 1 to 254, and white takes
 * 255. Index 0 keeps its default value and is passed over by the search. The table is built on
 * first use and then shared by const reference.
 */
#include "colour_table.h"

#include <cmath>
#include <cstddef>

#include "det_math.h"

namespace sheetgen {
namespace {

// Keys must run in strictly rising level from 0 to 1; two equal levels could make Interpolate
// divide by zero.
struct RampKey {
  double level;
  Colour colour;
};

// Gold: deep brown shadows, warm mid tones, pale straw highlights.
constexpr RampKey kGoldKeys[] = {
    {0.00, {0, 0, 0}},        {0.14, {46, 24, 4}},     {0.32, {118, 70, 14}},
    {0.50, {186, 128, 34}},   {0.66, {230, 178, 60}},  {0.80, {250, 214, 104}},
    {0.92, {255, 238, 168}},  {1.00, {255, 251, 230}},
};

// Enamel: midnight blue through cobalt to a cool glassy white.
constexpr RampKey kEnamelKeys[] = {
    {0.00, {0, 0, 0}},       {0.18, {4, 12, 52}},     {0.40, {16, 42, 132}},
    {0.60, {36, 86, 200}},   {0.78, {96, 150, 236}},  {0.90, {170, 204, 250}},
    {1.00, {236, 244, 255}},
};

constexpr int kGoldEntries = 170;    // indices 1..170
constexpr int kEnamelEntries = 84;   // indices 171..254

template <std::size_t N>
Colour Interpolate(const RampKey (&keys)[N], double level) {
  level = Clamp01(level);
  for (std::size_t i = 1; i < N; ++i) {
    if (level <= keys[i].level) {
      const RampKey& a = keys[i - 1];
      const RampKey& b = keys[i];
      // For gold at level 0.41, between keys 0.32 and 0.50, t is 0.5 and the colour is (152, 99,
      // 24).
      const double t = (level - a.level) / (b.level - a.level);
      return {a.colour.r + (b.colour.r - a.colour.r) * t,
              a.colour.g + (b.colour.g - a.colour.g) * t,
              a.colour.b + (b.colour.b - a.colour.b) * t};
    }
  }
  return keys[N - 1].colour;
}

std::uint8_t RoundChannel(double v) {
  const double clamped = v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v);
  // Clamping first keeps the rounded value within a byte: 255.0 + 0.5 still floors to 255.
  return static_cast<std::uint8_t>(std::floor(clamped + 0.5));
}

ColourTable BuildTable() {
  ColourTable table{};
  int index = 1;
  // Starting at 1 skips the ramp's black at level 0, and the last step lands exactly on level 1.
  for (int k = 1; k <= kGoldEntries; ++k)
    table[index++] = Rounded(RampColour(Ramp::kGold, static_cast<double>(k) / kGoldEntries));
  for (int k = 1; k <= kEnamelEntries; ++k)
    table[index++] = Rounded(RampColour(Ramp::kEnamel, static_cast<double>(k) / kEnamelEntries));
  table[255] = {255, 255, 255};
  return table;
}

}  // namespace

Rgb Rounded(Colour c) { return {RoundChannel(c.r), RoundChannel(c.g), RoundChannel(c.b)}; }

Colour RampColour(Ramp ramp, double level) {
  return ramp == Ramp::kGold ? Interpolate(kGoldKeys, level) : Interpolate(kEnamelKeys, level);
}

const ColourTable& SheetColourTable() {
  static const ColourTable table = BuildTable();
  return table;
}

std::uint8_t NearestDrawingIndex(const ColourTable& table, Rgb colour) {
  std::uint8_t best = 1;
  long bestDistance = -1;
  for (int i = 1; i < 256; ++i) {
    // Weights roughly follow the eye's sensitivity to each channel.
    const long dr = static_cast<long>(table[i].r) - colour.r;
    const long dg = static_cast<long>(table[i].g) - colour.g;
    const long db = static_cast<long>(table[i].b) - colour.b;
    const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    // The strict comparison gives ties to the lowest index, and -1 marks that nothing has been
    // measured yet.
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

}  // namespace sheetgen
