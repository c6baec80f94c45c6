/*
 * Picks a palette entry by scanning linearly and stopping early at an exact match.
 */
#include "gdi/color_match.h"

namespace platform::gdi {

int NearestEntry(std::span<const Rgb> palette, Rgb color) {
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const long dr = long{palette[i].red} - color.red;
    const long dg = long{palette[i].green} - color.green;
    const long db = long{palette[i].blue} - color.blue;
    const long distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the earlier index on a tie; -1 means nothing has been measured
    // yet.
    if (bestDistance < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

}  // namespace platform::gdi
