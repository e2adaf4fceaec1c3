#include "Options/OptionsValidation.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"

namespace {

constexpr double kRightAngle = 1.57079632679489661923;  // rad

// Where a field is and what it holds, read from one options object.
struct FieldView {
  const void* address;
  double value;
};

template <typename T>
FieldView view(const T& field) {
  return {&field, static_cast<double>(field)};
}

template <typename Options>
struct LimitRow {
  OptionLimit limit;
  std::function<FieldView(const Options&)> field;
};

using OptionRow = LimitRow<simulation_options>;

ValueRange modelCodes(int32_t highest) { return ValueRange::from(0, highest); }

// Every option field a run reads, with the values it can use. Fields whose every
// value has a meaning (switches, selectors that fall back to a default, display
// indices) are not listed.
std::vector<OptionRow> makeOptionRows() {
  using O = const simulation_options&;
  const ValueRange anyLength = ValueRange::from(-kLargestLength, kLargestLength, "nm");
  const ValueRange length = ValueRange::from(0, kLargestLength, "nm");
  // Counts are bounded by the memory they take: histogram bins 8 bytes each, up to two
  // graphs a scan point; energy-matrix cells 8 bytes each, four matrices per thread at
  // work, the product of the counts checked as well (the header gives the figures).
  const ValueRange divisions = ValueRange::from(1, kMostHistogramDivisions);
  const ValueRange gridDivisions = ValueRange::from(1, kMostEnergyGridCells);
  std::vector<OptionRow> rows = {
      {{"randomNumberGenerator", modelCodes(RandomBoostLaggedFibonacci607)},
       [](O o) { return view(o.physicModel.randomNumberGenerator); }},
      {{"energyLossModel", modelCodes(EnergyLossBethe)}, [](O o) { return view(o.physicModel.energyLossModel); }},
      {{"totalCrossSectionModel", modelCodes(CrossSectionElsepa)},
       [](O o) { return view(o.physicModel.totalCrossSectionModel); }},
      {{"partialCrossSectionModel", modelCodes(CrossSectionElsepa)},
       [](O o) { return view(o.physicModel.partialCrossSectionModel); }},
      {{"directionCosineModel", modelCodes(DirectionCosineVarlet)},
       [](O o) { return view(o.physicModel.directionCosineModel); }},
      {{"ionisationPotentialModel", modelCodes(IonisationPotentialPH)},
       [](O o) { return view(o.physicModel.ionisationPotentialModel); }},
      {{"residualEnergyLoss", ValueRange::atLeast(0, "keV")},
       [](O o) { return view(o.physicModel.residualEnergyLoss); }},
      {{"minimumElectronEnergy", ValueRange::above(0, "keV")},
       [](O o) { return view(o.physicModel.minimumElectronEnergy); }},
      // 0 or less: the work function of the electron's region.
      {{"minimumElectronEnergyMonsel", ValueRange::finite("keV")},
       [](O o) { return view(o.physicModel.minimumElectronEnergyMonsel); }},
      {{"minimumSecondaryEnergy", ValueRange::finite("keV")},
       [](O o) { return view(o.physicModel.minimumSecondaryEnergy); }},

      {{"electronCount", ValueRange::from(1, 1000000000)}, [](O o) { return view(o.microscope.electronCount); }},
      {{"beamEnergy", ValueRange::aboveUpTo(0, kHighestBeamEnergy, "keV")},
       [](O o) { return view(o.microscope.beamEnergy); }},
      {{"beamRadius", length}, [](O o) { return view(o.microscope.beamRadius); }},
      // A semi-angle of a right angle or more sends the beam along or away from the sample.
      {{"beamSemiAngle", {0, true, kRightAngle, false, "rad"}}, [](O o) { return view(o.microscope.beamSemiAngle); }},
      {{"zPlanePosition", anyLength}, [](O o) { return view(o.microscope.zPlanePosition); }},
      {{"yPlanePosition", anyLength}, [](O o) { return view(o.microscope.yPlanePosition); }},
      {{"xPlanePosition", anyLength}, [](O o) { return view(o.microscope.xPlanePosition); }},
      {{"gaussianVariance", ValueRange::finite()}, [](O o) { return view(o.microscope.gaussianVariance); }},
      {{"noisePercentage", ValueRange::from(0, 100, "%")}, [](O o) { return view(o.microscope.noisePercentage); }},
      {{"scanPointSpacing", length}, [](O o) { return view(o.microscope.scanPointSpacing); }},
      // Read by nothing, but stored and copied: a damaged block shows here.
      {{"reserved1", ValueRange::finite()}, [](O o) { return view(o.microscope.reserved1); }},
      {{"reserved2", ValueRange::finite()}, [](O o) { return view(o.microscope.reserved2); }},
      {{"reserved3", ValueRange::finite()}, [](O o) { return view(o.microscope.reserved3); }},

      {{"sphericDivisions", gridDivisions}, [](O o) { return view(o.distributions.sphericDivisions); }},
      {{"sphericSize", length}, [](O o) { return view(o.distributions.sphericSize); }},
      {{"cylindricRadiusDivisions", gridDivisions}, [](O o) { return view(o.distributions.cylindricRadiusDivisions); }},
      {{"cylindricRadiusSize", length}, [](O o) { return view(o.distributions.cylindricRadiusSize); }},
      {{"cylindricDepthDivisions", gridDivisions}, [](O o) { return view(o.distributions.cylindricDepthDivisions); }},
      {{"cylindricDepthSize", length}, [](O o) { return view(o.distributions.cylindricDepthSize); }},

      {{"workingDistance", ValueRange::atLeast(0, "mm")}, [](O o) { return view(o.advBackSet.workingDistance); }},
      {{"matrixDivisionX", ValueRange::atLeast(0, "mm")}, [](O o) { return view(o.advBackSet.matrixDivisionX); }},
      {{"matrixDivisionY", ValueRange::atLeast(0, "mm")}, [](O o) { return view(o.advBackSet.matrixDivisionY); }},
      {{"filterMaximumEnergy", ValueRange::finite("keV")}, [](O o) { return view(o.advBackSet.filterMaximumEnergy); }},
      {{"filterMinimumEnergy", ValueRange::finite("keV")}, [](O o) { return view(o.advBackSet.filterMinimumEnergy); }},

      {{"maxAngle", ValueRange::from(0, kRightAngle, "rad")}, [](O o) { return view(o.adf.maxAngle); }},
      {{"minAngle", ValueRange::from(0, kRightAngle, "rad")}, [](O o) { return view(o.adf.minAngle); }},
      {{"quantumEfficiency", ValueRange::from(0, 1)}, [](O o) { return view(o.adf.quantumEfficiency); }},

      {{"visibleEnergyFraction", ValueRange::finite()},
       [](O o) { return view(o.energyByPosition.visibleEnergyFraction); }},
      {{"surfaceRecombination", ValueRange::finite()},
       [](O o) { return view(o.energyByPosition.surfaceRecombination); }},
  };

  // The five histograms, then the Cartesian grid's three axes.
  struct Histogram {
    const char* divisions;
    const char* maximum;
    const char* minimum;
    DistributionRange OptionsDistributions::*range;
  };
  static const Histogram histograms[] = {
      {"maximumDepth.divisions", "maximumDepth.maximum", "maximumDepth.minimum", &OptionsDistributions::maximumDepth},
      {"backscatteredEnergy.divisions", "backscatteredEnergy.maximum", "backscatteredEnergy.minimum",
       &OptionsDistributions::backscatteredEnergy},
      {"transmittedEnergy.divisions", "transmittedEnergy.maximum", "transmittedEnergy.minimum",
       &OptionsDistributions::transmittedEnergy},
      {"backscatteredRadius.divisions", "backscatteredRadius.maximum", "backscatteredRadius.minimum",
       &OptionsDistributions::backscatteredRadius},
      {"backscatteredAngle.divisions", "backscatteredAngle.maximum", "backscatteredAngle.minimum",
       &OptionsDistributions::backscatteredAngle},
  };
  for (const Histogram& h : histograms) {
    const auto range = h.range;
    rows.push_back({{h.divisions, divisions}, [range](O o) { return view((o.distributions.*range).divisions); }});
    rows.push_back(
        {{h.maximum, ValueRange::finite()}, [range](O o) { return view((o.distributions.*range).maximum); }});
    rows.push_back(
        {{h.minimum, ValueRange::finite()}, [range](O o) { return view((o.distributions.*range).minimum); }});
  }
  static const char* const axes[3][3] = {{"cartesianDivisions[x]", "gridCentre[x]", "cartesianSize[x]"},
                                         {"cartesianDivisions[y]", "gridCentre[y]", "cartesianSize[y]"},
                                         {"cartesianDivisions[z]", "gridCentre[z]", "cartesianSize[z]"}};
  for (int axis = 0; axis < 3; ++axis) {
    rows.push_back(
        {{axes[axis][0], gridDivisions}, [axis](O o) { return view(o.distributions.cartesianDivisions[axis]); }});
    rows.push_back({{axes[axis][1], anyLength}, [axis](O o) { return view(o.distributions.gridCentre[axis]); }});
    rows.push_back({{axes[axis][2], length}, [axis](O o) { return view(o.distributions.cartesianSize[axis]); }});
  }
  return rows;
}

const std::vector<OptionRow>& optionRows() {
  static const std::vector<OptionRow> rows = makeOptionRows();
  return rows;
}

using RuntimeRow = LimitRow<OptionsRuntime>;

const std::vector<RuntimeRow>& runtimeRows() {
  using R = const OptionsRuntime&;
  static const std::vector<RuntimeRow> rows = {
      {{"displayedTrajectories", ValueRange::from(2, 10000000)}, [](R r) { return view(r.displayedTrajectories); }},
      {{"scanPointsPerThread", ValueRange::from(1, 10000000)}, [](R r) { return view(r.scanPointsPerThread); }},
      {{"maxThreads", ValueRange::from(1, 32)}, [](R r) { return view(r.maxThreads); }},
  };
  return rows;
}

quivex_error refusal(const std::string& text) { return quivex_error(ErrorValidityCheckFailed, text); }

template <typename Options>
quivex_error checkRows(const std::vector<LimitRow<Options>>& rows, const Options& options) {
  for (const LimitRow<Options>& row : rows) {
    const double value = row.field(options).value;
    if (!row.limit.range.contains(value)) return refusal(invalidOptionText(row.limit, value));
  }
  return quivex_error();
}

// The field must also lie strictly below (or, with below false, not below) the
// value of another field: its own range narrowed by that bound.
quivex_error checkOrder(const simulation_options& options, const double& field, double other, bool below) {
  OptionLimit limit = *findOptionLimit(options, &field);
  ValueRange& range = limit.range;
  if (below && other <= range.highest) {
    range.highestIncluded = false;
    range.highest = other;
  } else if (!below && other >= range.lowest) {
    range.lowestIncluded = true;
    range.lowest = other;
  }
  if (range.contains(field)) return quivex_error();
  return refusal(invalidOptionText(limit, field));
}

// Each count is within its bound, but together they may make a matrix no run can hold.
quivex_error checkEnergyGridCells(const OptionsDistributions& d) {
  const ValueRange cells = ValueRange::from(1, kMostEnergyGridCells, "cells");
  double count = 0;
  const char* fields = "";
  if (d.energyGridLayout == GridCartesian) {
    count = static_cast<double>(d.cartesianDivisions[0]) * d.cartesianDivisions[1] * d.cartesianDivisions[2];
    fields = "cartesianDivisions[x]*[y]*[z]";
  } else if (d.energyGridLayout == GridCylindric) {
    count = static_cast<double>(d.cylindricRadiusDivisions) * d.cylindricDepthDivisions;
    fields = "cylindricRadiusDivisions*cylindricDepthDivisions";
  }
  if (count <= kMostEnergyGridCells) return quivex_error();
  return refusal(invalidValueText(std::string("option ") + fields, count, cells));
}

}  // namespace

const OptionLimit* findOptionLimit(const simulation_options& options, const void* field) {
  for (const OptionRow& row : optionRows())
    if (row.field(options).address == field) return &row.limit;
  return nullptr;
}

std::string invalidOptionText(const OptionLimit& limit, double value) {
  return invalidValueText(std::string("option ") + limit.name, value, limit.range);
}

quivex_error checkOptionsUsable(const simulation_options& options) {
  quivex_error result = checkRows(optionRows(), options);
  if (result.code != ErrorNone) return result;

  // Electrons are followed down to the minimum energies, so the beam starts above them.
  const OptionsPhysicModel& physics = options.physicModel;
  const double beam = options.microscope.beamEnergy;
  for (const double* field :
       {&physics.minimumElectronEnergy, &physics.minimumElectronEnergyMonsel, &physics.minimumSecondaryEnergy}) {
    result = checkOrder(options, *field, beam, true);
    if (result.code != ErrorNone) return result;
  }
  result = checkEnergyGridCells(options.distributions);
  if (result.code != ErrorNone) return result;
  const OptionsAdvBackSet& sensor = options.advBackSet;
  result = checkOrder(options, options.adf.maxAngle, options.adf.minAngle, false);
  if (result.code == ErrorNone)
    result = checkOrder(options, sensor.filterMaximumEnergy, sensor.filterMinimumEnergy, false);
  if (result.code != ErrorNone) return result;

  for (double value : sensor.filterValues)
    if (!std::isfinite(value)) return refusal(invalidValueText("option filterValues", value, ValueRange::finite()));
  for (const std::vector<double>& row : sensor.sensorMatrix.values)
    for (double value : row)
      if (!std::isfinite(value)) return refusal(invalidValueText("option sensorMatrix", value, ValueRange::finite()));
  return quivex_error();
}

quivex_error checkScanPosition(double x, double y, double z, const std::string& where) {
  const ValueRange coordinate = ValueRange::from(-kLargestLength, kLargestLength, "nm");
  const char* const names[] = {"x", "y", "z"};
  const double values[] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis)
    if (!coordinate.contains(values[axis]))
      return refusal(invalidValueText(where + " " + names[axis], values[axis], coordinate));
  return quivex_error();
}

quivex_error checkRuntimeUsable(const OptionsRuntime& runtime) { return checkRows(runtimeRows(), runtime); }
