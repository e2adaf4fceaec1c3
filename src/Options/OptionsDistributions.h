/*
 * Declares the distributions group and the two enums whose values its energyGridLayout and
 * maximumRangeMode hold as int32_t; reset gives every field its default.
 */
#pragma once
// Which result distributions a simulation records, how each is binned, and the
// layout of the deposited-energy grid.

#include <cstdint>

#include "Options/DistributionRange.h"
#include "Options/OptionsGroup.h"

enum EnergyMatrixLayout : int32_t { GridCartesian = 0, GridCylindric = 1, GridSpheric = 2 };
enum MaximumRangeMode : int32_t { RangeSimulated = 0, RangeKanayaOkayama = 1, RangeHovington = 2, RangeFixed = 3 };

class OptionsDistributions : public OptionsGroup {
 public:
  OptionsDistributions() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  int32_t xrayEnabled = 0;
  int32_t xrayLogarithmic = 0;
  int32_t xrayDivisions = 0;  // not in the block
  // Each range is stored field by field in separate runs of the block, not as one record.
  DistributionRange maximumDepth;
  DistributionRange backscatteredEnergy;
  DistributionRange transmittedEnergy;
  DistributionRange backscatteredRadius;
  DistributionRange backscatteredAngle;
  int32_t energyByPositionEnabled = 0;
  int32_t pointSpreadFunction = 0;  // not in the block
  // Holds an EnergyMatrixLayout value, stored as int32_t to match the block.
  int32_t energyGridLayout = 0;
  // Indexed 0 to 2 by axis, like cartesianLogarithmic, gridCentre and cartesianSize.
  int32_t cartesianDivisions[3] = {0, 0, 0};
  int32_t cartesianLogarithmic[3] = {0, 0, 0};  // not in the block
  double gridCentre[3] = {0.0, 0.0, 0.0};
  double cartesianSize[3] = {0.0, 0.0, 0.0};
  int32_t sphericDivisions = 0;
  double sphericSize = 0.0;
  int32_t sphericLogarithmic = 0;
  int32_t cylindricRadiusDivisions = 0;
  double cylindricRadiusSize = 0.0;
  int32_t cylindricRadiusLogarithmic = 0;
  int32_t cylindricDepthDivisions = 0;
  double cylindricDepthSize = 0.0;
  int32_t cylindricDepthLogarithmic = 0;
  int32_t gridRelativeToScanPoint = 0;
  // Holds a MaximumRangeMode value; reset picks RangeSimulated.
  int32_t maximumRangeMode = 0;
};
