/*
 * Gives the relief height, finish and tint at a point on either face of the disc. Each ornament is
 * a height function that returns 0 outside its own shape; FrontFace and BackFace add these to the
 * local ground and keep the highest surface, whose finish is the one that shows. Star vertices and
 * bead centres are computed once, in function-local statics built on first use, and shared by
 * later samples.
 */
#include "coin_faces.h"

#include <array>
#include <cmath>

#include "det_math.h"

namespace sheetgen {
namespace {

constexpr double kR = kDiscRadius;

// Raised border ring with a bevel on its inner side.
constexpr double kBorderInner = 0.875 * kR;
constexpr double kBorderBevel = 1.7;
constexpr double kBorderHeight = 1.6;

double BorderHeight(double r) {
  // The bevel climbs from r = 42.925 to 44.625 and stays at full height beyond; at 43.775 it is
  // halfway up, at 0.8.
  return kBorderHeight * Clamp01((r - (kBorderInner - kBorderBevel)) / kBorderBevel);
}

// A rounded shoulder: 0 outside a shape, rising over `width` pixels inside.
double Shoulder(double insideDistance, double width) {
  const double t = Clamp01(insideDistance / width);
  // Steepest at the outline and level at the top, so the shoulder meets the plateau without a
  // crease: halfway in, it has already reached 0.75.
  return 1.0 - (1.0 - t) * (1.0 - t);
}

// A star as a low pyramid of flat facets: each facet is the triangle of the
// centre, one tip and the neighbouring notch, height `peak` at the centre
// falling to 0 at the outline.
template <int Points>
struct FacetedStar {
  double cx = 0.0, cy = 0.0;
  double peak = 0.0;
  double rotation = 0.0;
  double reach = 0.0;  // radius of the longest tip
  std::array<double, 2 * Points> vx{}, vy{};  // tips at even, notches at odd

  FacetedStar(double centreX, double centreY, double longTip, double shortTip,
              double notch, double rotationAngle, double peakHeight)
      : cx(centreX), cy(centreY), peak(peakHeight), rotation(rotationAngle),
        reach(longTip > shortTip ? longTip : shortTip) {
    for (int i = 0; i < 2 * Points; ++i) {
      // Even vertices alternate long and short tips (0 long, 2 short, 4 long), so Points must be
      // even for the alternation to close around the star.
      const double radius = (i % 2 == 1) ? notch : ((i / 2) % 2 == 0 ? longTip : shortTip);
      const double angle = rotationAngle + kPi * i / Points;
      vx[i] = radius * DetCos(angle);
      vy[i] = radius * DetSin(angle);
    }
  }

  double Height(double u, double v) const {
    const double px = u - cx;
    const double py = v - cy;
    if (px * px + py * py >= reach * reach) return 0.0;
    double angle = DetAtan2(py, px) - rotation;
    while (angle < 0.0) angle += 2.0 * kPi;
    // With 8 points a segment spans 22.5 degrees, so a point 50 degrees past the first tip lies in
    // segment 2, between vertices 2 and 3. The modulo below catches an angle that rounds up to a
    // full turn.
    int segment = static_cast<int>(std::floor(angle / (kPi / Points)));
    segment = ((segment % (2 * Points)) + 2 * Points) % (2 * Points);
    const int next = (segment + 1) % (2 * Points);
    const double ax = vx[segment], ay = vy[segment];
    const double bx = vx[next], by = vy[next];
    // Solves p = alpha * a + beta * b for the facet's two outline vertices. The centre's weight
    // lambda is 1 at the centre, 0 on the outline and negative beyond it; halfway to a tip it is
    // 0.5, giving half the peak.
    const double det = ax * by - ay * bx;
    const double alpha = (px * by - py * bx) / det;
    const double beta = (ax * py - ay * px) / det;
    const double lambda = 1.0 - alpha - beta;
    return lambda > 0.0 ? peak * lambda : 0.0;
  }
};

// --- front ---------------------------------------------------------------

constexpr int kBeadCount = 40;
constexpr double kBeadRing = 0.795 * kR;
constexpr double kBeadRadius = 1.45;
constexpr double kBeadHeight = 1.2;

struct BeadRing {
  std::array<double, kBeadCount> x{}, y{};
  BeadRing() {
    for (int i = 0; i < kBeadCount; ++i) {
      const double angle = kPi / 2.0 + 2.0 * kPi * i / kBeadCount;
      x[i] = kBeadRing * DetCos(angle);
      y[i] = kBeadRing * DetSin(angle);
    }
  }
  double Height(double u, double v, double r) const {
    // Rejects points off the ring before the costlier arctangent and root.
    if (std::fabs(r - kBeadRing) > kBeadRadius) return 0.0;
    const double angle = DetAtan2(v, u) - kPi / 2.0;
    // Adding 0.5 picks the nearest bead: they are 9 degrees apart, so 13 degrees gives bead 1.
    // Angles can be negative, and the next line wraps -1 to 39. One bead is enough to test, as
    // centres lie about 6.4 pixels apart and bead diameters are 2.9.
    int i = static_cast<int>(std::floor(angle / (2.0 * kPi / kBeadCount) + 0.5));
    i = ((i % kBeadCount) + kBeadCount) % kBeadCount;
    const double dx = u - x[i], dy = v - y[i];
    const double d2 = (dx * dx + dy * dy) / (kBeadRadius * kBeadRadius);
    return d2 < 1.0 ? kBeadHeight * std::sqrt(1.0 - d2) : 0.0;
  }
};

const BeadRing& Beads() {
  static const BeadRing beads;
  return beads;
}

const FacetedStar<8>& CompassStar() {
  static const FacetedStar<8> star(0.0, 0.0, 0.66 * kR, 0.40 * kR, 0.15 * kR, kPi / 2.0, 6.0);
  return star;
}

// --- back ----------------------------------------------------------------

constexpr double kWireRing = 0.79 * kR;
constexpr double kWireHalfWidth = 1.0;
constexpr double kWireHeight = 1.5;
// The enamel stops halfway up the bevel, where the border at 0.8 already stands above the glaze at
// 0.5, so the cut-off stays hidden.
constexpr double kEnamelEdge = kBorderInner - 0.5 * kBorderBevel;

const FacetedStar<4>& BigSparkle() {
  static const FacetedStar<4> star(0.21 * kR, 0.16 * kR, 0.23 * kR, 0.15 * kR, 0.05 * kR, kPi / 2.0, 3.0);
  return star;
}
const FacetedStar<4>& SmallSparkle() {
  static const FacetedStar<4> star(0.40 * kR, -0.16 * kR, 0.10 * kR, 0.07 * kR, 0.028 * kR, kPi / 2.0, 1.8);
  return star;
}
const FacetedStar<4>& TinySparkle() {
  static const FacetedStar<4> star(0.05 * kR, 0.45 * kR, 0.075 * kR, 0.055 * kR, 0.022 * kR, kPi / 2.0, 1.4);
  return star;
}

double CrescentHeight(double u, double v) {
  const double ox = u + 0.07 * kR, oy = v + 0.02 * kR;
  const double ix = u - 0.13 * kR, iy = v - 0.11 * kR;
  const double outside = std::sqrt(ox * ox + oy * oy) - 0.52 * kR;
  const double inside = 0.45 * kR - std::sqrt(ix * ix + iy * iy);
  // The larger distance is negative only inside the big disc and outside the smaller one, which
  // leaves a crescent opening to the upper right.
  const double distance = outside > inside ? outside : inside;  // < 0 within
  return 2.2 * Shoulder(-distance, 2.6);
}

}  // namespace

FaceSample FrontFace(double u, double v) {
  const double r = std::sqrt(u * u + v * v);
  // A slightly dished field, as on struck coins: it makes the light move.
  const double q = r / kBorderInner;
  // The dish is 3.6 deep at the centre and rises to 0 at the border's inner edge. Beads and star
  // are added to it, so the star's centre ends at -3.6 + 6.0 = 2.4, while the border is measured
  // from zero.
  const double field = q < 1.0 ? -3.6 * (1.0 - q * q) : 0.0;
  const double border = BorderHeight(r);
  const double bead = Beads().Height(u, v, r);
  const double star = CompassStar().Height(u, v);
  FaceSample s{field, Finish::kPolishedGold};
  if (border > 0.0 && border > s.height) s.height = border;
  if (bead > 0.0 && field + bead > s.height) s = {field + bead, Finish::kFrostedGold};
  if (star > 0.0 && field + star > s.height) s = {field + star, Finish::kPolishedGold};
  return s;
}

FaceSample BackFace(double u, double v) {
  const double r = std::sqrt(u * u + v * v);
  FaceSample s{BorderHeight(r), Finish::kPolishedGold};
  double glaze = 0.0;
  if (r < kEnamelEdge) {
    const double q = r / kEnamelEdge;
    glaze = 0.5 + 0.5 * (1.0 - q * q);  // a gently domed glaze
    if (glaze > s.height) {
      const double rays = DetSin(30.0 * DetAtan2(v, u));
      // The rays fade in between r = 6.12 and 18.87, since they would crowd together at the
      // centre.
      const double fade = Clamp01((r - 0.12 * kR) / (0.25 * kR));
      s = {glaze, Finish::kEnamel, 1.0 + 0.065 * fade * rays - 0.10 * q * q};
    }
  }
  const double wireOffset = (r - kWireRing) / kWireHalfWidth;
  double gold = wireOffset * wireOffset < 1.0 ? kWireHeight * std::sqrt(1.0 - wireOffset * wireOffset) : 0.0;
  const double crescent = CrescentHeight(u, v);
  // Overlapping gold shapes take the maximum rather than the sum, so they merge instead of
  // stacking.
  if (crescent > gold) gold = crescent;
  for (const auto* star : {&BigSparkle(), &SmallSparkle(), &TinySparkle()}) {
    const double h = star->Height(u, v);
    if (h > gold) gold = h;
  }
  if (gold > 0.0) {
    const double raised = glaze + gold;  // gold devices stand out of the glaze
    // Leaving out the tint resets it to 1.0, which keeps the ray pattern off the gold.
    if (raised > s.height) s = {raised, Finish::kFrostedGold};
  }
  return s;
}

}  // namespace sheetgen
