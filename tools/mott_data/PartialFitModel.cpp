/*
 * Evaluates the model-1 law as the engine samples it. partialFitShape gives m and beta at one
 * energy, partialFitCumulative is the normalised screened-Rutherford cumulative in the transformed
 * angle, and partialFitAngle is its inverse.
 */
#include "PartialFitModel.h"

#include <algorithm>
#include <cmath>

namespace {
// The engine's own constants, so the fit describes exactly what it samples.
constexpr double kDegToRad = 0.017453292521666667;
constexpr double kRadToDeg = 57.295779507424825;
}  // namespace

PartialFitShape partialFitShape(const PartialFitCoefficients& c, double e) {
  const double l = std::log10(e);
  const double lnE = std::log(e);
  PartialFitShape s;
  s.m = std::pow(10.0, c.m[0] + c.m[1] * l + c.m[2] * l * l + c.m[3] / std::exp(l));
  s.beta = c.beta[0] + c.beta[1] * std::sqrt(e) * lnE + c.beta[2] * lnE / e + c.beta[3] / e;
  if (s.beta > 1.0) s.beta = 1.0;
  return s;
}

double partialFitAngle(const PartialFitShape& s, double r) {
  const double c = std::cos(std::pow(180.0, s.beta) * kDegToRad);
  const double m = s.m;
  // This equals r times Q(c), where Q is evaluated at the cut; the next line solves Q(cos') = q.
  // With beta = 1 the cut is 180 degrees, so c = -1 and Q(c) = 1, and r = 1 maps to cos' = -1.
  const double q = r * (m * c + c - 1.0 - m) / (c - 1.0 - 2.0 * m);
  const double cosPrime = 1.0 - 2.0 * m * q / (m + 1.0 - q);
  // These guards keep acos inside its domain when rounding pushes cos' outside it.
  if (cosPrime >= 1.0) return 0.0;
  if (cosPrime <= -1.0) return 3.1415926539;
  return std::pow(std::acos(cosPrime) * kRadToDeg, 1.0 / s.beta) * kDegToRad;
}

double partialFitCumulative(const PartialFitShape& s, double theta) {
  if (theta <= 0.0) return 0.0;
  const double limitDeg = std::pow(180.0, s.beta);
  const double primeDeg = std::pow(theta * kRadToDeg, s.beta);
  if (primeDeg >= limitDeg) return 1.0;
  const double m = s.m;
  // Q(cos) = (1 - cos)(m + 1) / (2m + 1 - cos), normalised by its value at the cut.
  auto q = [m](double cosine) { return (1.0 - cosine) * (m + 1.0) / (2.0 * m + 1.0 - cosine); };
  return std::clamp(q(std::cos(primeDeg * kDegToRad)) / q(std::cos(limitDeg * kDegToRad)), 0.0, 1.0);
}
