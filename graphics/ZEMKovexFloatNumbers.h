// Reals of the document delivered in single precision.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

// The double rounded to the nearest float; beyond the float range the
// result is an infinity of the same sign (a plain conversion would be
// undefined there), NaN stays NaN.
inline float ZEMKovexNearestFloat(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > FLT_MAX) return value >= static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103) ? INFINITY : FLT_MAX;
  if (value < -FLT_MAX) return value <= -static_cast<double>(FLT_MAX) - std::ldexp(1.0, 103) ? -INFINITY : -FLT_MAX;
  return static_cast<float>(value);
}
