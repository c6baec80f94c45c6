#include "disc_renderer.h"

#include <cmath>

#include "coin_faces.h"
#include "det_math.h"
#include "sheet_layout.h"

namespace sheetgen {
namespace {

constexpr int kSubsamples = 6;  // per side of a pixel

struct Vec {
  double x = 0.0, y = 0.0, z = 0.0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Normalized(Vec a) {
  const double length = std::sqrt(Dot(a, a));
  return length > 0.0 ? (1.0 / length) * a : a;
}

// World space: x right, y up, z towards the viewer, origin at the disc's
// centre; disc space turns with the disc, its gold face looking along +z.
struct Turn {
  double c = 1.0, s = 0.0;
  Vec ToWorld(Vec d) const { return {d.x, c * d.y - s * d.z, s * d.y + c * d.z}; }
  Vec ToDisc(Vec w) const { return {w.x, c * w.y + s * w.z, -s * w.y + c * w.z}; }
};

const Vec kKeyLightPosition{-125.0, 165.0, 190.0};
const Vec kFillLight = Normalized({0.75, -0.30, 0.60});
// Light thrown back from below: keeps a face that tips downwards golden.
const Vec kBounceLight = Normalized({0.25, -0.85, 0.45});
const Vec kView{0.0, 0.0, 1.0};

double Smooth(double edge0, double edge1, double v) {
  const double t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}

// A studio around the disc: a dim floor, a long bright strip light above the
// horizon, one soft box behind the key light and a warm bounce from below.
// Mirror-like gold shows it, and the strip sweeps across the dished field as
// the disc turns: that is what makes it read as metal.
double Environment(Vec reflected, Vec keyDirection) {
  const double y = reflected.y;
  const double strip = Smooth(0.18, 0.30, y) * (1.0 - Smooth(0.55, 0.75, y));
  const double box = DetPow(Clamp01(Dot(reflected, keyDirection)), 6);
  const double bounce = DetPow(Clamp01(Dot(reflected, kBounceLight)), 4);
  return 0.16 + 0.22 * Clamp01(y) + 0.50 * strip + 0.35 * box + 0.30 * bounce;
}

// Compresses levels above 0.85 so highlights keep a little gradation.
double ToneMapped(double level) {
  if (level <= 0.85) return level < 0.0 ? 0.0 : level;
  const double over = level - 0.85;
  return 0.85 + 0.15 * (over / (over + 0.15));
}

Colour Shade(const FaceSample& surface, Vec normal, Vec point) {
  const Vec key = Normalized(kKeyLightPosition - point);
  const Vec half = Normalized(key + kView);
  const double nk = Clamp01(Dot(normal, key));
  const double nf = Clamp01(Dot(normal, kFillLight));
  const double nh = Clamp01(Dot(normal, half));
  const double nv = Clamp01(Dot(normal, kView));
  const double nb = Clamp01(Dot(normal, kBounceLight));
  const Vec reflected = (2.0 * Dot(normal, kView)) * normal - kView;
  const double env = Environment(reflected, key);
  double level = 0.0;
  switch (surface.finish) {
    case Finish::kPolishedGold:
      level = 0.12 + 0.28 * nk + 0.06 * nf + 0.16 * nb + 0.38 * env + 0.50 * DetPow(nh, 60) +
              0.40 * DetPow(nh, 500);
      return RampColour(Ramp::kGold, ToneMapped(level));
    case Finish::kFrostedGold:
      level = 0.10 + 0.46 * nk + 0.12 * nf + 0.12 * nb + 0.12 * env + 0.22 * DetPow(nh, 14);
      return RampColour(Ramp::kGold, ToneMapped(level));
    case Finish::kEnamel: {
      const double fresnel = 0.04 + 0.96 * DetPow(1.0 - nv, 5);
      level = (0.16 + 0.48 * nk + 0.10 * nf + 0.12 * nb) * surface.tint + 0.35 * fresnel * env +
              0.9 * DetPow(nh, 300);
      return RampColour(Ramp::kEnamel, ToneMapped(level));
    }
  }
  return {};
}

constexpr double kR = kDiscRadius;
constexpr double kH = kDiscHalfThickness;
constexpr double kEdgeRound = 1.3;  // width of the rounded-off edge, pixels
constexpr int kReeds = 110;         // grooves around the rim

struct Hit {
  bool met = false;
  Colour colour;
};

// Normal of a face at disc-space point p (on z = +kH or z = -kH).
Vec FaceNormal(Vec p, bool front, FaceSample& surface) {
  const double e = 0.02;
  auto sample = [front](double x, double y) {
    return front ? FrontFace(x, y) : BackFace(x, -y);
  };
  surface = sample(p.x, p.y);
  const double hx = (sample(p.x + e, p.y).height - sample(p.x - e, p.y).height) / (2.0 * e);
  const double hy = (sample(p.x, p.y + e).height - sample(p.x, p.y - e).height) / (2.0 * e);
  Vec n = front ? Vec{-hx, -hy, 1.0} : Vec{-hx, -hy, -1.0};
  // Round the corner to the rim: bend the normal outwards near the edge.
  const double r = std::sqrt(p.x * p.x + p.y * p.y);
  const double bend = (r - (kR - kEdgeRound)) / kEdgeRound;
  if (bend > 0.0 && r > 0.0) n = n + (bend / r) * Vec{p.x, p.y, 0.0};
  return Normalized(n);
}

Vec RimNormal(Vec p) {
  const Vec radial{p.x / kR, p.y / kR, 0.0};
  const Vec tangent{-radial.y, radial.x, 0.0};
  const double edge = Clamp01((std::fabs(p.z) - (kH - kEdgeRound)) / kEdgeRound);
  const double reed = (1.0 - edge) * 0.45 * DetSin(kReeds * DetAtan2(p.y, p.x));
  Vec n = radial + reed * tangent;
  if (edge > 0.0) n = n + Vec{0.0, 0.0, p.z > 0.0 ? edge : -edge};
  return Normalized(n);
}

// The ray through world (x, y) parallel to -z, against the disc: a cylinder
// of radius kR between the faces z = -kH and z = +kH in disc space.
Hit CastRay(const Turn& turn, double x, double y) {
  if (x * x >= kR * kR) return {};
  const Vec origin = turn.ToDisc({x, y, 0.0});
  const Vec direction = turn.ToDisc({0.0, 0.0, -1.0});
  const double inf = 1e300;
  double slabNear = -inf, slabFar = inf;
  if (direction.z != 0.0) {
    const double t1 = (kH - origin.z) / direction.z;
    const double t2 = (-kH - origin.z) / direction.z;
    slabNear = t1 < t2 ? t1 : t2;
    slabFar = t1 < t2 ? t2 : t1;
  } else if (std::fabs(origin.z) > kH) {
    return {};
  }
  const double halfChord = std::sqrt(kR * kR - x * x);
  double tubeNear = -inf, tubeFar = inf;
  if (direction.y != 0.0) {
    const double t1 = (-halfChord - origin.y) / direction.y;
    const double t2 = (halfChord - origin.y) / direction.y;
    tubeNear = t1 < t2 ? t1 : t2;
    tubeFar = t1 < t2 ? t2 : t1;
  } else if (std::fabs(origin.y) > halfChord) {
    return {};
  }
  const double enter = slabNear > tubeNear ? slabNear : tubeNear;
  const double leave = slabFar < tubeFar ? slabFar : tubeFar;
  if (enter > leave) return {};
  Vec p = origin + enter * direction;
  Vec normal;
  FaceSample surface;  // the rim is polished gold
  if (slabNear >= tubeNear) {
    const bool front = direction.z < 0.0;
    p.z = front ? kH : -kH;
    normal = FaceNormal(p, front, surface);
  } else {
    normal = RimNormal(p);
  }
  return {true, Shade(surface, turn.ToWorld(normal), turn.ToWorld(p))};
}

double ToLinear(double v) { return (v / 255.0) * (v / 255.0); }
double FromLinear(double v) { return std::sqrt(v) * 255.0; }

}  // namespace

DiscPicture RenderDisc(double turnAngle) {
  const Turn turn{DetCos(turnAngle), DetSin(turnAngle)};
  DiscPicture picture;
  picture.colour.resize(kShownWidth * kShownHeight);
  picture.covered.resize(kShownWidth * kShownHeight);
  // Centre of the shown part of the cell, in pixel-edge coordinates.
  const double centreX = kShownWidth / 2.0;
  const double centreY = kShownHeight / 2.0;
  for (int row = 0; row < kShownHeight; ++row) {
    for (int column = 0; column < kShownWidth; ++column) {
      double r = 0.0, g = 0.0, b = 0.0;
      int hits = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const double x = column + (sx + 0.5) / kSubsamples - centreX;
          const double y = centreY - (row + (sy + 0.5) / kSubsamples);
          const Hit hit = CastRay(turn, x, y);
          if (!hit.met) continue;
          ++hits;
          r += ToLinear(hit.colour.r);
          g += ToLinear(hit.colour.g);
          b += ToLinear(hit.colour.b);
        }
      }
      const double n = kSubsamples * kSubsamples;
      const int at = row * kShownWidth + column;
      picture.colour[at] = {FromLinear(r / n), FromLinear(g / n), FromLinear(b / n)};
      picture.covered[at] = hits > 0 ? 1 : 0;
    }
  }
  return picture;
}

}  // namespace sheetgen
