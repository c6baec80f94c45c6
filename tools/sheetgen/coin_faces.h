#pragma once

// Relief of the disc's two faces, as height fields over face coordinates:
// pixels from the face's centre, u to the right and v upwards as the face is
// seen when it looks straight at the viewer. Heights are in pixels above the
// flat face; the renderer takes the surface normal from their slope.

namespace sheetgen {

inline constexpr double kDiscRadius = 51.0;
inline constexpr double kDiscHalfThickness = 4.5;

enum class Finish {
  kPolishedGold,  // mirror-like field and border
  kFrostedGold,   // matte raised devices
  kEnamel,        // glassy blue
};

struct FaceSample {
  double height = 0.0;
  Finish finish = Finish::kPolishedGold;
  // Brightness of the colour under the glaze, about 1: enamel over
  // engine-turned metal shows a faint pattern of rays.
  double tint = 1.0;
};

// Gold face: raised border, a ring of beads, an eight-pointed faceted star.
FaceSample FrontFace(double u, double v);
// Blue enamel face: gold border, a gold wire ring, a gold crescent and stars.
FaceSample BackFace(double u, double v);

}  // namespace sheetgen
