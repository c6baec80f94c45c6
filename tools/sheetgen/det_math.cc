/*
 * Computes sine, cosine, arctangent and whole powers from basic arithmetic, floor, fabs and sqrt.
 * Sine and cosine first reduce the argument to a small remainder and a quadrant, then pick a
 * series and a sign; the arctangent folds its point into the first octant and unfolds the result.
 * No state is kept between calls.
 */
#include "det_math.h"

#include <cmath>

namespace sheetgen {
namespace {

// Taylor series, good to well below one ulp for |r| <= pi/4.
double SinSeries(double r) {
  const double r2 = r * r;
  double term = r;
  double sum = r;
  for (int n = 1; n <= 11; ++n) {
    term *= -r2 / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

double CosSeries(double r) {
  const double r2 = r * r;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 11; ++n) {
    term *= -r2 / ((2.0 * n - 1.0) * (2.0 * n));
    sum += term;
  }
  return sum;
}

// Reduces x to r in [-pi/4, pi/4] and the quadrant of x - r.
double Reduce(double x, int& quadrant) {
  const double k = std::floor(x / (kPi / 2.0) + 0.5);
  const double r = x - k * (kPi / 2.0);
  // The remainder takes the sign of k, so k = -1 gives -1 and is moved up to quadrant 3.
  const long long q = static_cast<long long>(k) % 4;
  quadrant = static_cast<int>(q < 0 ? q + 4 : q);
  return r;
}

// atan for 0 <= a <= 1: two angle halvings bring a below tan(pi/16).
double AtanUnit(double a) {
  for (int i = 0; i < 2; ++i) a = a / (1.0 + std::sqrt(1.0 + a * a));
  const double a2 = a * a;
  double power = a;
  double sum = a;
  for (int n = 1; n <= 16; ++n) {
    power *= -a2;
    sum += power / (2.0 * n + 1.0);
  }
  return 4.0 * sum;
}

}  // namespace

double DetSin(double x) {
  int quadrant = 0;
  const double r = Reduce(x, quadrant);
  // For x = 3, k is 2 and r about -0.1416, so the result is -SinSeries(r), about 0.1411.
  switch (quadrant) {
    case 0: return SinSeries(r);
    case 1: return CosSeries(r);
    case 2: return -SinSeries(r);
    default: return -CosSeries(r);
  }
}

double DetCos(double x) {
  int quadrant = 0;
  const double r = Reduce(x, quadrant);
  switch (quadrant) {
    case 0: return CosSeries(r);
    case 1: return -SinSeries(r);
    case 2: return -CosSeries(r);
    default: return SinSeries(r);
  }
}

double DetAtan2(double y, double x) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax == 0.0 && ay == 0.0) return 0.0;
  // Dividing the smaller by the larger keeps the quotient in AtanUnit's range and the divisor
  // nonzero. y = 1, x = -1 gives pi/4 here, then 3 pi/4.
  double angle = ay <= ax ? AtanUnit(ay / ax) : kPi / 2.0 - AtanUnit(ax / ay);
  if (x < 0.0) angle = kPi - angle;
  return y < 0.0 ? -angle : angle;
}

double DetPow(double base, unsigned exponent) {
  double result = 1.0;
  while (exponent != 0) {
    if (exponent & 1u) result *= base;
    base *= base;
    exponent >>= 1;
  }
  return result;
}

}  // namespace sheetgen
