#pragma once

// Trigonometry built from + - * / and sqrt only. Those are correctly rounded
// by IEEE 754, so the sheet comes out byte for byte the same with any C
// library; libm's sin, cos and atan2 make no such promise.

namespace sheetgen {

inline constexpr double kPi = 3.14159265358979323846;

double DetSin(double x);
double DetCos(double x);
// Angle of (x, y) in (-pi, pi]; 0 for the origin.
double DetAtan2(double y, double x);
// base to a non-negative whole power, by repeated squaring.
double DetPow(double base, unsigned exponent);

inline double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace sheetgen
