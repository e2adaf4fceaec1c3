/*
 * Turns a direction vector by a polar angle and an azimuth, in three variants. Each variant builds
 * the turn's components with one sinCosPair call and then applies its own rotation formulas. Soum
 * and Lowney treat a direction close to the z axis apart, because their formulas divide by its
 * distance s from that axis. Soum always renormalises the result, while Lowney renormalises only
 * when the length has drifted beyond 1e-5.
 */
#include "Models/DirectionCosine.h"

#include <cmath>

#include "Models/NormalizeVector.h"
#include "Models/FastMath.h"
#include "Options/OptionsPhysicModel.h"

namespace {

// (sin theta cos phi, sin theta sin phi, cos theta), the turn in the frame of the
// old direction.
struct Turn {
  double a, b, c;
  Turn(double theta, double phi) {
    double sinTheta, sinPhi, cosPhi;
    sinCosPair(theta, phi, sinTheta, c, sinPhi, cosPhi);
    a = sinTheta * cosPhi;
    b = sinTheta * sinPhi;
  }
};

void setAlongZ(const Turn& t, double direction[3]) {
  const double w = direction[2];
  direction[0] = t.a;
  direction[1] = t.b;
  // The turn is taken in the fixed frame, with the sign of cos theta following w: for w = −1 and
  // theta = 0 the direction stays (0, 0, −1).
  direction[2] = w >= 0.0 ? t.c : -t.c;
}

}  // namespace

void directionSoum(double theta, double phi, double direction[3]) {
  const Turn t(theta, phi);
  const double u = direction[0], v = direction[1], w = direction[2];
  const double s2 = u * u + v * v;
  // s2 ≤ 1e-6 means the direction's sine to the z axis is at most 1e-3.
  if (s2 <= 1e-6) {
    setAlongZ(t, direction);
  } else {
    const double s = std::sqrt(s2);
    direction[0] = u * t.c + (t.a * u * w + t.b * v) / s;
    direction[1] = v * t.c + (t.a * v * w - t.b * u) / s;
    direction[2] = w * t.c - t.a * s;
  }
  normalizeVector(direction);
}

void directionLowney(double theta, double phi, double direction[3]) {
  const Turn t(theta, phi);
  const double u = direction[0], v = direction[1], w = direction[2];
  // A direction left unnormalised within 1e-5 can have |w| just above 1.
  const double sinSquared = 1.0 - w * w;
  const double s = sinSquared > 0.0 ? std::sqrt(sinSquared) : 0.0;
  if (s <= 1e-6) {
    setAlongZ(t, direction);
  } else {
    const double inverseS = 1.0 / s;
    const double tt = (t.a * w + s * t.c) * inverseS;
    const double bs = t.b * inverseS;
    direction[0] = tt * u + bs * v;
    direction[1] = tt * v - bs * u;
    direction[2] = w * t.c - t.a * s;
  }
  // |length - 1| > 1e-5, compared on the squared length: (1 +- 1e-5)^2.
  const double lengthSquared =
      direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
  if (lengthSquared > 1.0000200001 || lengthSquared < 0.9999800001) normalizeVector(direction);
}

void directionVarletBug(double theta, double phi, double direction[3]) {
  const Turn t(theta, phi);
  const double u = direction[0], v = direction[1], w = direction[2];
  const double q = u * u + w * w;
  // u = w = 0 leaves the direction on the y axis, where s and n are zero, so the turn is written
  // as it stands.
  if (q == 0.0) {
    direction[0] = t.a;
    direction[1] = t.b;
    direction[2] = t.c;
    return;
  }
  const double s = std::sqrt(q);
  const double n = std::sqrt(q * q + u * u * v * v + v * v * w * w);
  // The sign of w selects which of two sign patterns the formulas use; w = 0 takes the second.
  if (w > 0.0) {
    direction[0] = u * t.c + t.a * w / s + u * v * t.b / n;
    direction[1] = v * t.c - t.b * q / n;
    direction[2] = w * t.c + v * w * t.b / n - t.a * u / s;
  } else {
    direction[0] = u * t.c - t.a * w / s - u * v * t.b / n;
    direction[1] = v * t.c + t.b * q / n;
    direction[2] = w * t.c + t.a * u / s - v * w * t.b / n;
  }
}

