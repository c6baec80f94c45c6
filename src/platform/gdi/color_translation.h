// The mapping from a source's raw pixel values to a destination's, by
// colour, kept for one copy so that each source index or colour is searched
// for at most once, and not at all when the palettes agree.
#pragma once

#include "gdi/dc_pixels.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace platform::gdi {

class ColorTranslation {
 public:
  // The target pixels must outlive the translation.
  ColorTranslation(const DcPixels& source, const DcPixels& destination);

  // The destination value for a source value.
  std::uint32_t operator()(std::uint32_t sourceValue);

 private:
  struct CacheSlot {
    std::uint32_t color = 0xFFFFFFFFu;  // never a 24-bit colour: empty
    std::uint32_t value = 0;
  };

  const DcPixels& source_;
  const DcPixels& destination_;
  std::array<std::uint32_t, 256> byIndex_{};  // indexed sources, filled as indices are met
  std::bitset<256> known_;
  std::array<CacheSlot, 4096> byColor_{};     // direct-colour sources into an indexed destination
};

}  // namespace platform::gdi
