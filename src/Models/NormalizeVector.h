#pragma once
// Scales a three-component vector to unit length in place; a vector of length 0
// becomes (0, 0, 0). Shared by the direction models and the trajectory code.

#include <cmath>

inline void normalizeVector(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0) {
    v[0] = v[1] = v[2] = 0.0;
    return;
  }
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}
