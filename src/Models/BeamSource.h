#pragma once
// Where a primary electron starts and in which direction it flies. The electron
// starts on the plane z0 = 2 - h/2 near the top of the oct-tree's root cell (size
// h), inside an aperture disc around the scan position, and flies towards a focus
// point spread around the scan point by the beam's radial distribution.
// Coordinates in nm, angles in radians. One source serves one electron.

#include "Models/IRandomNumberGenerator.h"
#include "Geometry/Vector3.h"

class BeamSource {
 public:
  // distribution: 0 Gaussian focus, 1 uniform disc, anything else a point focus.
  // The generator is not owned.
  BeamSource(int distribution, double rootCellSize, IRandomNumberGenerator& generator);
  virtual ~BeamSource();
  BeamSource(const BeamSource&) = delete;
  BeamSource& operator=(const BeamSource&) = delete;

  // Each recomputes only when one of the five values differs from the last
  // call's, so asking for the start point and then the direction with the same
  // values draws once.
  const Vector3& startPoint(double radius, double semiAngle, double x, double y, double z);
  const Vector3& startDirection(double radius, double semiAngle, double x, double y, double z);

  double startPlaneZ() const { return startPlaneZ_; }
  // Another start plane, for a root cell too large to start in (before the first
  // point is asked for).
  void setStartPlaneZ(double z0) { startPlaneZ_ = z0; }

 protected:
  // Start (0, 0, z0) heading +z.
  virtual void recompute();

  int distribution_;
  double rootCellSize_;
  double startPlaneZ_;
  IRandomNumberGenerator* generator_;
  bool hasParameters_ = false;
  double radius_ = 0.0;
  double semiAngle_ = 0.0;
  double x_ = 0.0;
  double y_ = 0.0;
  double z_ = 0.0;
  Vector3 start_;
  Vector3 direction_;
  Vector3 focus_;
  double apertureRadius_ = 0.0;

 private:
  void update(double radius, double semiAngle, double x, double y, double z);
};

class BeamSourceRandomizeDirection : public BeamSource {
 public:
  using BeamSource::BeamSource;

  // tan(semi-angle) (z - z0) + radius for the cached parameters. A negative
  // radius is logged at level 3 and throws std::out_of_range.
  double computeApertureRadius();

 protected:
  void recompute() override;

 private:
  // A point uniform in the disc of radius a, by rejection in pairs of draws.
  void uniformPointInDisc(double a, double& dx, double& dy);
};
