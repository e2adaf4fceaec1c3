/*
 * Declares the deposited-energy settings group and the EnergyProjection values that its projection
 * field holds as int32_t.
 */
#pragma once
// Display and diffusion settings of the deposited-energy grid.

#include <cstdint>

#include "Options/OptionsGroup.h"

enum EnergyProjection : int32_t { ProjectionFlatXZ = 0, ProjectionFlatXY = 1, ProjectionSum = 2 };

class OptionsEnergyByPosition : public OptionsGroup {
 public:
  OptionsEnergyByPosition() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  int32_t sumOverProjectedAxes = 0;
  int32_t diffuse = 0;
  double surfaceRecombination = 0.0;  // -1: infinite
  int32_t projection = 0;
  // yPlaneIndex and zPlaneIndex are written and read as plain int32 values; reset sets both to 0.
  int32_t yPlaneIndex = 0;
  int32_t zPlaneIndex = 0;
  double visibleEnergyFraction = 0.0;
  int32_t normalizeByVolume = 0;
};
