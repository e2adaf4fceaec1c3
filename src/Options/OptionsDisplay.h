#pragma once
// How trajectories, collisions and the sample are drawn, and how the mouse moves
// the view.

#include <cstdint>

#include "Options/OptionsGroup.h"

enum CollisionDisplay : int32_t {
  CollisionsNone = 0,
  CollisionsAllIntersections = 1,
  CollisionsElastic = 2,
  CollisionsRegionIntersect = 3,
  CollisionsInelastic = 4,
};
enum TrajectoryColouring : int32_t { TrajectorySolidBlue = 0, TrajectoryByRegion = 1, TrajectoryByEnergy = 2, TrajectoryInvisible = 3 };
enum SampleColouring : int32_t { SampleGray = 0, SampleByRegion = 1, SampleWireFrame = 2, SampleInvisible = 3 };

class OptionsDisplay : public OptionsGroup {
 public:
  OptionsDisplay() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  int32_t displayValue1 = 0;  // carried in memory only
  int32_t displayValue2 = 0;  // carried in memory only
  int32_t highlightBackscattered = 0;
  int32_t collisionDisplay = 0;
  int32_t trajectoryColouring = 0;
  int32_t sampleColouring = 0;
  float trajectoryOpacity = 0.0f;
  float thirdOpacity = 0.0f;
  float sampleOpacity = 0.0f;
  int32_t invertX = 0;
  int32_t invertY = 0;
  double sensitivityX = 0.0;
  double sensitivityY = 0.0;
  double wheelSensitivity = 0.0;  // the dialog shows half of it
};
