#include "Models/BeamSource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "Base/Constants.h"
#include "Options/OptionsMicroscope.h"
#include "Platform/Log.h"

BeamSource::BeamSource(int distribution, double rootCellSize, IRandomNumberGenerator& generator)
    : distribution_(distribution),
      rootCellSize_(rootCellSize),
      startPlaneZ_(2.0 - rootCellSize / 2.0),
      generator_(&generator) {}

BeamSource::~BeamSource() = default;

void BeamSource::update(double radius, double semiAngle, double x, double y, double z) {
  if (hasParameters_ && radius == radius_ && semiAngle == semiAngle_ && x == x_ && y == y_ && z == z_) return;
  hasParameters_ = true;
  radius_ = radius;
  semiAngle_ = semiAngle;
  x_ = x;
  y_ = y;
  z_ = z;
  recompute();
}

const Vector3& BeamSource::startPoint(double radius, double semiAngle, double x, double y, double z) {
  update(radius, semiAngle, x, y, z);
  return start_;
}

const Vector3& BeamSource::startDirection(double radius, double semiAngle, double x, double y, double z) {
  update(radius, semiAngle, x, y, z);
  return direction_;
}

void BeamSource::recompute() {
  start_ = {0.0, 0.0, startPlaneZ()};
  direction_ = {0.0, 0.0, 1.0};
}

double BeamSourceRandomizeDirection::computeApertureRadius() {
  apertureRadius_ = std::tan(semiAngle_) * (z_ - startPlaneZ()) + radius_;
  if (apertureRadius_ < 0.0) {
    std::ostringstream text;
    text << "Aperture radius smaller than zero: " << apertureRadius_;
    QUIVEX_LOG(3, text.str());
    throw std::out_of_range("Aperture radius smaller than zero.");
  }
  return apertureRadius_;
}

void BeamSourceRandomizeDirection::uniformPointInDisc(double a, double& dx, double& dy) {
  // A radius that is not a number or infinite would never accept a pair.
  if (!std::isfinite(a)) {
    dx = dy = 0.0;
    return;
  }
  // The squares overflow for radii above about 1e154, and an infinite distance is never
  // accepted: such pairs are measured without squaring (the draws stay the same).
  const auto outside = [a](double x, double y) {
    const double squares = x * x + y * y;
    return std::isfinite(squares) ? std::sqrt(squares) > a : std::hypot(x, y) > a;
  };
  // Beyond half the largest double, 2a itself overflows: scale the unit offset instead.
  const bool huge = !std::isfinite(2.0 * a);
  const auto offset = [this, a, huge] {
    const double r = generator_->next();
    return huge ? a * (2.0 * r - 1.0) : 2.0 * a * r - a;
  };
  do {
    dx = offset();
    dy = offset();
  } while (outside(dx, dy));
}

void BeamSourceRandomizeDirection::recompute() {
  const double z0 = startPlaneZ();
  // Without a positive, finite beam (validation refuses non-finite values) the
  // electron starts above the scan position and flies straight down the beam axis,
  // so that a line scan of a point beam still scans.
  if (!(radius_ > 0.0) || !std::isfinite(radius_) || !std::isfinite(semiAngle_)) {
    start_ = {x_, y_, z0};
    direction_ = {0.0, 0.0, 1.0};
    focus_ = {x_, y_, z_};
    apertureRadius_ = 0.0;
    return;
  }
  const double aperture = computeApertureRadius();
  double dx, dy;
  uniformPointInDisc(aperture, dx, dy);
  start_ = {x_ + dx, y_ + dy, z0};

  double fx = 0.0, fy = 0.0;
  if (distribution_ == BeamGaussian) {
    const double r1 = generator_->next();
    const double r2 = generator_->next();
    // Generators that can return 0 would make the radius infinite; the draw
    // sequence stays the same.
    const double logArgument = r1 > 0.0 ? r1 : std::numeric_limits<double>::denorm_min();
    const double r = (radius_ / 2.575829303549) * std::sqrt(-2.0 * std::log(logArgument));
    const double phi = r2 * PhysicsConstants::kTwoPi;
    fx = r * std::cos(phi);
    fy = r * std::sin(phi);
  } else if (distribution_ == BeamUniform) {
    uniformPointInDisc(radius_, fx, fy);
  }
  focus_ = {x_ + fx, y_ + fy, z_};

  double d[3] = {focus_.x - start_.x, focus_.y - start_.y, focus_.z - start_.z};
  double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (std::isinf(length)) {
    // Squares of distances beyond about 1e154 overflow: measured in units of the largest.
    const double unit = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
    for (double& c : d) c /= unit;
    length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  if (!(length > 0.0)) {
    // A focus on the start point itself (scan point on the start plane) gives no
    // direction: keep to the beam axis.
    direction_ = {0.0, 0.0, 1.0};
    return;
  }
  direction_ = {d[0] / length, d[1] / length, d[2] / length};
}
