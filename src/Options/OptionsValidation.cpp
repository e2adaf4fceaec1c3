/*
 * Validates options through tables. Each row pairs an OptionLimit, a name and a ValueRange, with
 * an accessor that returns a FieldView of one field, and the tables are built once into static
 * vectors. findRefusal walks the rows and then the checks that tie one field to another, and
 * returns the first refusal. A filter on field addresses makes the same checks serve whole-run
 * validation (every field) and dialogs (only the fields they edit). The public functions turn a
 * refusal into a quivex_error, or into the refused field and its text.
 */
#include "Options/OptionsValidation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Base/Constants.h"
#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"

namespace {


// Where a field is and what it holds, read from one options object.
struct FieldView {
  // Compared by pointer: a dialog's list of edited fields and findOptionLimit identify a field
  // only by its address in this same object.
  const void* address;
  // Held as a double, so one ValueRange checks int32, float and double fields alike; every int32
  // converts exactly.
  double value;
  bool holdsDouble;  // which a dialog may set to a bound
};

// holdsDouble is true for double fields only: the float scanPointSpacing and every int32 field
// give false.
template <typename T>
FieldView view(const T& field) {
  return {&field, static_cast<double>(field), std::is_same_v<T, double>};
}

// A template, so that checkRows serves both simulation_options and OptionsRuntime.
template <typename Options>
struct LimitRow {
  OptionLimit limit;
  std::function<FieldView(const Options&)> field;
};

using OptionRow = LimitRow<simulation_options>;

// The codes from 0 up to highest: modelCodes(EnergyLossBethe) takes 0 through 3, and
// modelCodes(ScanYZ) takes 0 through 2.
ValueRange modelCodes(int32_t highest) { return ValueRange::codes(0, highest); }
// A switch holds 0 or 1, as the dialogs store it: another value, though the engine
// reads it as on (or as off), is no setting anyone chose.
const ValueRange kSwitch = ValueRange::codes(0, 1);

// Every option field a run reads, with the values it can use: an enumeration or a
// switch its codes only. Fields that only the displays read are not listed.
std::vector<OptionRow> makeOptionRows() {
  using O = const simulation_options&;
  // anyLength is for positions, which may be negative; length is for radii and spacings, which
  // start at 0.
  const ValueRange anyLength = ValueRange::from(-kLargestLength, kLargestLength, "nm");
  const ValueRange length = ValueRange::from(0, kLargestLength, "nm");
  // Counts are bounded by the memory they take: histogram bins 8 bytes each, up to two
  // graphs a scan point; energy-matrix cells 8 bytes each, four matrices per thread at
  // work, the product of the counts checked as well (the header gives the figures).
  const ValueRange divisions = ValueRange::from(1, kMostHistogramDivisions);
  // Each single count is bounded here, and checkEnergyGridCells bounds their product.
  const ValueRange gridDivisions = ValueRange::from(1, kMostEnergyGridCells);
  // A grid of no extent has cells of no width: the run would record no matrix at all.
  const ValueRange gridSize = ValueRange::aboveUpTo(0, kLargestLength, "nm");
  // Order matters: checkRows reports the first failing row, so when several fields are out of
  // range the earliest one listed is named, and findOptionLimit returns the first row with a
  // matching address. noiseKind takes only the two named kinds, 1 and 2.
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
      // Carried to the run and stored, though no formula reads it yet.
      {{"xrayIonisationModel", modelCodes(XRayIonisationJakoby)},
       [](O o) { return view(o.physicModel.xrayIonisationModel); }},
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
      {{"beamSemiAngle", {0, true, MathConstants::kHalfPi, false, "rad"}}, [](O o) { return view(o.microscope.beamSemiAngle); }},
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
      {{"scanningMode", modelCodes(ScanYZ)}, [](O o) { return view(o.microscope.scanningMode); }},
      {{"generateSecondaryElectrons", kSwitch}, [](O o) { return view(o.microscope.generateSecondaryElectrons); }},
      {{"keepPointDistributions", kSwitch}, [](O o) { return view(o.microscope.keepPointDistributions); }},
      {{"advancedBeamSettings", kSwitch}, [](O o) { return view(o.microscope.advancedBeamSettings); }},
      {{"beamDistribution", modelCodes(BeamUniform)}, [](O o) { return view(o.microscope.beamDistribution); }},
      {{"simulateNoise", kSwitch}, [](O o) { return view(o.microscope.simulateNoise); }},
      {{"noiseKind", ValueRange::codes(NoiseShot, NoisePercentage)},
       [](O o) { return view(o.microscope.noiseKind); }},

      // Any other layout gives no energy matrix.
      {{"energyGridLayout", modelCodes(GridSpheric)}, [](O o) { return view(o.distributions.energyGridLayout); }},
      {{"energyByPositionEnabled", kSwitch}, [](O o) { return view(o.distributions.energyByPositionEnabled); }},
      {{"gridRelativeToScanPoint", kSwitch}, [](O o) { return view(o.distributions.gridRelativeToScanPoint); }},
      {{"maximumRangeMode", modelCodes(RangeFixed)}, [](O o) { return view(o.distributions.maximumRangeMode); }},
      {{"sphericDivisions", gridDivisions}, [](O o) { return view(o.distributions.sphericDivisions); }},
      {{"sphericSize", gridSize}, [](O o) { return view(o.distributions.sphericSize); }},
      {{"cylindricRadiusDivisions", gridDivisions}, [](O o) { return view(o.distributions.cylindricRadiusDivisions); }},
      {{"cylindricRadiusSize", gridSize}, [](O o) { return view(o.distributions.cylindricRadiusSize); }},
      {{"cylindricDepthDivisions", gridDivisions}, [](O o) { return view(o.distributions.cylindricDepthDivisions); }},
      {{"cylindricDepthSize", gridSize}, [](O o) { return view(o.distributions.cylindricDepthSize); }},

      {{"filterByEnergy", kSwitch}, [](O o) { return view(o.advBackSet.filterByEnergy); }},
      {{"workingDistance", ValueRange::atLeast(0, "mm")}, [](O o) { return view(o.advBackSet.workingDistance); }},
      {{"matrixDivisionX", ValueRange::atLeast(0, "mm")}, [](O o) { return view(o.advBackSet.matrixDivisionX); }},
      {{"matrixDivisionY", ValueRange::atLeast(0, "mm")}, [](O o) { return view(o.advBackSet.matrixDivisionY); }},
      {{"filterMaximumEnergy", ValueRange::finite("keV")}, [](O o) { return view(o.advBackSet.filterMaximumEnergy); }},
      {{"filterMinimumEnergy", ValueRange::finite("keV")}, [](O o) { return view(o.advBackSet.filterMinimumEnergy); }},

      {{"adf.enabled", kSwitch}, [](O o) { return view(o.adf.enabled); }},
      {{"keepAngles", kSwitch}, [](O o) { return view(o.adf.keepAngles); }},
      {{"maxAngle", ValueRange::from(0, MathConstants::kHalfPi, "rad")}, [](O o) { return view(o.adf.maxAngle); }},
      {{"minAngle", ValueRange::from(0, MathConstants::kHalfPi, "rad")}, [](O o) { return view(o.adf.minAngle); }},
      {{"quantumEfficiency", ValueRange::from(0, 1)}, [](O o) { return view(o.adf.quantumEfficiency); }},

      {{"visibleEnergyFraction", ValueRange::finite()},
       [](O o) { return view(o.energyByPosition.visibleEnergyFraction); }},
      {{"surfaceRecombination", ValueRange::finite()},
       [](O o) { return view(o.energyByPosition.surfaceRecombination); }},
  };

  // The five histograms, then the Cartesian grid's three axes.
  struct Histogram {
    // Row names for the five fields of one histogram.
    const char* enabled;
    const char* logarithmic;
    const char* divisions;
    const char* maximum;
    const char* minimum;
    // A pointer to member that selects which DistributionRange of OptionsDistributions the five
    // rows read.
    DistributionRange OptionsDistributions::*range;
  };
  // Static, because the rows' lambdas capture only the member pointer.
  static const Histogram histograms[] = {
      {"maximumDepth.enabled", "maximumDepth.logarithmic", "maximumDepth.divisions", "maximumDepth.maximum",
       "maximumDepth.minimum", &OptionsDistributions::maximumDepth},
      {"backscatteredEnergy.enabled", "backscatteredEnergy.logarithmic", "backscatteredEnergy.divisions",
       "backscatteredEnergy.maximum", "backscatteredEnergy.minimum", &OptionsDistributions::backscatteredEnergy},
      {"transmittedEnergy.enabled", "transmittedEnergy.logarithmic", "transmittedEnergy.divisions",
       "transmittedEnergy.maximum", "transmittedEnergy.minimum", &OptionsDistributions::transmittedEnergy},
      {"backscatteredRadius.enabled", "backscatteredRadius.logarithmic", "backscatteredRadius.divisions",
       "backscatteredRadius.maximum", "backscatteredRadius.minimum", &OptionsDistributions::backscatteredRadius},
      {"backscatteredAngle.enabled", "backscatteredAngle.logarithmic", "backscatteredAngle.divisions",
       "backscatteredAngle.maximum", "backscatteredAngle.minimum", &OptionsDistributions::backscatteredAngle},
  };
  // Five rows for each of the five histograms adds 25 rows, placed after the fixed list.
  for (const Histogram& h : histograms) {
    // Copied so that each lambda keeps its own histogram's member pointer.
    const auto range = h.range;
    rows.push_back({{h.enabled, kSwitch}, [range](O o) { return view((o.distributions.*range).enabled); }});
    rows.push_back({{h.logarithmic, kSwitch}, [range](O o) { return view((o.distributions.*range).logarithmic); }});
    rows.push_back({{h.divisions, divisions}, [range](O o) { return view((o.distributions.*range).divisions); }});
    rows.push_back(
        {{h.maximum, ValueRange::finite()}, [range](O o) { return view((o.distributions.*range).maximum); }});
    rows.push_back(
        {{h.minimum, ValueRange::finite()}, [range](O o) { return view((o.distributions.*range).minimum); }});
  }
  // Per axis, in order: count, centre, size.
  static const char* const axes[3][3] = {{"cartesianDivisions[x]", "gridCentre[x]", "cartesianSize[x]"},
                                         {"cartesianDivisions[y]", "gridCentre[y]", "cartesianSize[y]"},
                                         {"cartesianDivisions[z]", "gridCentre[z]", "cartesianSize[z]"}};
  // Three rows per axis adds nine. axis is captured by value, so each lambda indexes its own axis.
  for (int axis = 0; axis < 3; ++axis) {
    rows.push_back(
        {{axes[axis][0], gridDivisions}, [axis](O o) { return view(o.distributions.cartesianDivisions[axis]); }});
    rows.push_back({{axes[axis][1], anyLength}, [axis](O o) { return view(o.distributions.gridCentre[axis]); }});
    rows.push_back({{axes[axis][2], gridSize}, [axis](O o) { return view(o.distributions.cartesianSize[axis]); }});
  }
  return rows;
}

// Built on the first call and kept for the program's life, so the pointers that findOptionLimit
// returns into it stay valid.
const std::vector<OptionRow>& optionRows() {
  static const std::vector<OptionRow> rows = makeOptionRows();
  return rows;
}

using RuntimeRow = LimitRow<OptionsRuntime>;

// displayedTrajectories starts at 2, not 1. threadPriority has no row, so it is never checked and
// findRuntimeLimit returns null for it.
const std::vector<RuntimeRow>& runtimeRows() {
  using R = const OptionsRuntime&;
  static const std::vector<RuntimeRow> rows = {
      {{"displayedTrajectories", ValueRange::from(2, 10000000)}, [](R r) { return view(r.displayedTrajectories); }},
      {{"scanPointsPerThread", ValueRange::from(1, 10000000)}, [](R r) { return view(r.scanPointsPerThread); }},
      {{"maxThreads", ValueRange::from(1, 32)}, [](R r) { return view(r.maxThreads); }},
      {{"keepTrajectoriesMode", modelCodes(KeepDisplayedOnly)}, [](R r) { return view(r.keepTrajectoriesMode); }},
  };
  return rows;
}

// Every refusal becomes an error with code ErrorValidityCheckFailed.
quivex_error refusal(const std::string& text) { return quivex_error(ErrorValidityCheckFailed, text); }

// A refusal of one field; the name gets the prefix "option ".
OptionRefusal refusalOf(const void* field, const std::string& name, double value, const ValueRange& range,
                        bool holdsDouble) {
  return {{field}, "option " + name, value, range, holdsDouble};
}

// Which fields are checked: all, or those a dialog edits.
using FieldFilter = std::function<bool(const void*)>;

// Returns the first row whose field passes the filter and lies outside its range, or an empty
// refusal. Rows that are filtered out still have their accessor called, but no check is made.
template <typename Options>
OptionRefusal checkRows(const std::vector<LimitRow<Options>>& rows, const Options& options,
                        const FieldFilter& checked) {
  for (const LimitRow<Options>& row : rows) {
    const FieldView field = row.field(options);
    if (checked(field.address) && !row.limit.range.contains(field.value))
      return refusalOf(field.address, row.limit.name, field.value, row.limit.range, field.holdsDouble);
  }
  return {};
}

// The field must also lie strictly below (or, with below false, not below) the
// value of another field: its own range narrowed by that bound.
OptionRefusal checkOrder(const simulation_options& options, const double& field, double other, bool below) {
  // Dereferenced without a test: field must have a row in optionRows. The minimum energies,
  // maxAngle and filterMaximumEnergy all do.
  OptionLimit limit = *findOptionLimit(options, &field);
  ValueRange& range = limit.range;
  // The narrowing only ever tightens the range. With below and a beam energy of 20 keV, highest
  // becomes 20 excluded, so a minimum of 20 is refused and 19.9 passes. If other is above the
  // field's own highest, the range is left as it is.
  if (below && other <= range.highest) {
    range.highestIncluded = false;
    range.highest = other;
  } else if (!below && other >= range.lowest) {
    range.lowestIncluded = true;
    range.lowest = other;
  }
  if (range.contains(field)) return {};
  // The refusal shows the narrowed range, so its text names the bound set by the other field.
  return refusalOf(&field, limit.name, field, range, true);
}

// The beam starts above the minimum energies: a dialog that edits the beam energy but
// not them is refused the beam energy, its range narrowed by the highest of them that a
// run could use with some beam (the others are refused on their own).
OptionRefusal checkBeamAboveMinimumEnergies(const simulation_options& options) {
  const double& beam = options.microscope.beamEnergy;
  OptionLimit limit = *findOptionLimit(options, &beam);
  ValueRange& range = limit.range;
  const OptionsPhysicModel& physics = options.physicModel;
  for (const double* minimum :
       {&physics.minimumElectronEnergy, &physics.minimumElectronEnergyMonsel, &physics.minimumSecondaryEnergy}) {
    // A minimum outside its own range is skipped, since its own row refuses it, and so is one at
    // or above the beam's highest, since no beam could lie above it.
    if (!findOptionLimit(options, minimum)->range.contains(*minimum) || *minimum >= range.highest) continue;
    // Raises lowest to the largest usable minimum, excluded. With minimums 0.05, -1 and -1, only
    // 0.05 reaches the lowest of 0, so the range becomes (0.05, highest]: a beam of 0.05 keV is
    // refused and 0.06 passes.
    if (*minimum >= range.lowest) {
      range.lowest = *minimum;
      range.lowestIncluded = false;
    }
  }
  if (range.contains(beam)) return {};
  return refusalOf(&beam, limit.name, beam, range, true);
}

// Each count is within its bound, but together they may make a matrix no run can
// hold; the counts of the layout are the fields, the first of them first.
OptionRefusal checkEnergyGridCells(const OptionsDistributions& d) {
  // The product's range is built only for the refusal text; the test itself is the comparison with
  // kMostEnergyGridCells.
  const ValueRange cells = ValueRange::from(1, kMostEnergyGridCells, "cells");
  double count = 0;
  const char* names = "";
  std::vector<const void*> counts;
  if (d.energyGridLayout == GridCartesian) {
    // Multiplied as doubles, so 2000*2000*2000 gives exactly 8e9 where int32 arithmetic would
    // overflow.
    count = static_cast<double>(d.cartesianDivisions[0]) * d.cartesianDivisions[1] * d.cartesianDivisions[2];
    names = "cartesianDivisions[x]*[y]*[z]";
    counts = {&d.cartesianDivisions[0], &d.cartesianDivisions[1], &d.cartesianDivisions[2]};
  } else if (d.energyGridLayout == GridCylindric) {
    count = static_cast<double>(d.cylindricRadiusDivisions) * d.cylindricDepthDivisions;
    names = "cylindricRadiusDivisions*cylindricDepthDivisions";
    counts = {&d.cylindricRadiusDivisions, &d.cylindricDepthDivisions};
  }
  if (count <= kMostEnergyGridCells) return {};
  // Every count field of the layout is listed, and the value reported is their product.
  return {counts, std::string("option ") + names, count, cells};
}

// First the per-field rows, then the checks that tie fields together: minimum energies below the
// beam, the beam above the minimums, the grid product, the angles, the filter energies, and the
// finite entries of the filter and sensor tables. Each step runs only if the field it reports
// passes the filter, and the first refusal returns.
OptionRefusal findRefusal(const simulation_options& options, const FieldFilter& checked) {
  OptionRefusal result = checkRows(optionRows(), options, checked);
  if (result.refused()) return result;

  // Electrons are followed down to the minimum energies, so the beam starts above them.
  const OptionsPhysicModel& physics = options.physicModel;
  const double beam = options.microscope.beamEnergy;
  for (const double* field :
       {&physics.minimumElectronEnergy, &physics.minimumElectronEnergyMonsel, &physics.minimumSecondaryEnergy}) {
    // A filtered-out minimum leaves result untouched, and it is still the empty refusal from the
    // rows at that point.
    if (checked(field)) result = checkOrder(options, *field, beam, true);
    if (result.refused()) return result;
  }
  // The same relation seen from the beam, so that a dialog editing only the beam energy is refused
  // on the field it owns.
  if (checked(&options.microscope.beamEnergy)) result = checkBeamAboveMinimumEnergies(options);
  if (result.refused()) return result;
  const OptionsDistributions& d = options.distributions;
  // Tested through the first count of the active layout. Any layout that is not Cartesian tests
  // the cylindric radius count; for spheric and other layouts checkEnergyGridCells then passes.
  if (checked(d.energyGridLayout == GridCartesian ? static_cast<const void*>(&d.cartesianDivisions[0])
                                                  : &d.cylindricRadiusDivisions))
    result = checkEnergyGridCells(d);
  if (result.refused()) return result;
  const OptionsAdvBackSet& sensor = options.advBackSet;
  // maxAngle must not lie below minAngle; equal angles pass.
  if (checked(&options.adf.maxAngle)) result = checkOrder(options, options.adf.maxAngle, options.adf.minAngle, false);
  if (!result.refused() && checked(&sensor.filterMaximumEnergy))
    result = checkOrder(options, sensor.filterMaximumEnergy, sensor.filterMinimumEnergy, false);
  if (result.refused()) return result;

  // filterValues and sensorMatrix have no row: each is filtered by its whole-object address, and
  // the first non-finite entry is reported with holdsDouble false.
  if (checked(&sensor.filterValues))
    for (double value : sensor.filterValues)
      if (!std::isfinite(value))
        return refusalOf(&sensor.filterValues, "filterValues", value, ValueRange::finite(), false);
  if (checked(&sensor.sensorMatrix))
    for (const std::vector<double>& row : sensor.sensorMatrix.values)
      for (double value : row)
        if (!std::isfinite(value))
          return refusalOf(&sensor.sensorMatrix, "sensorMatrix", value, ValueRange::finite(), false);
  return {};
}

// The filter for whole-run checks: every field is checked.
bool everyField(const void*) { return true; }

}  // namespace

// A linear scan that calls each accessor until one returns field's address. options must be the
// very object that field belongs to. The result is null for a field with no row, such as
// filterValues.
const OptionLimit* findOptionLimit(const simulation_options& options, const void* field) {
  for (const OptionRow& row : optionRows())
    if (row.field(options).address == field) return &row.limit;
  return nullptr;
}

std::string invalidOptionText(const OptionLimit& limit, double value) {
  return invalidValueText(std::string("option ") + limit.name, value, limit.range);
}

// An empty error means that every check passed.
quivex_error checkOptionsUsable(const simulation_options& options) {
  const OptionRefusal refused = findRefusal(options, everyField);
  return refused.refused() ? refusal(refused.text()) : quivex_error();
}

// Fields are matched by address with a linear find, so addresses taken from another options object
// never match.
OptionRefusal findOptionRefusal(const simulation_options& options, const std::vector<const void*>& fields) {
  return findRefusal(options, [&fields](const void* field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
  });
}

// text is always overwritten, and emptied when nothing is refused. For a grid-product refusal the
// returned field is its first count.
const void* findUnusableOption(const simulation_options& options, const std::vector<const void*>& fields,
                               std::string& text) {
  const OptionRefusal refused = findOptionRefusal(options, fields);
  text = refused.refused() ? refused.text() : std::string();
  return refused.refused() ? refused.fields.front() : nullptr;
}

// The same bounds as position fields; x, then y, then z is checked, and the first bad axis is
// named after where.
quivex_error checkScanPosition(double x, double y, double z, const std::string& where) {
  const ValueRange coordinate = ValueRange::from(-kLargestLength, kLargestLength, "nm");
  const char* const names[] = {"x", "y", "z"};
  const double values[] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis)
    if (!coordinate.contains(values[axis]))
      return refusal(invalidValueText(where + " " + names[axis], values[axis], coordinate));
  return quivex_error();
}

// The runtime counterpart of findOptionLimit; it returns null for threadPriority.
const OptionLimit* findRuntimeLimit(const OptionsRuntime& runtime, const void* field) {
  for (const RuntimeRow& row : runtimeRows())
    if (row.field(runtime).address == field) return &row.limit;
  return nullptr;
}

// Every runtime row is checked; there is no field filter here.
OptionRefusal findRuntimeRefusal(const OptionsRuntime& runtime) { return checkRows(runtimeRows(), runtime, everyField); }

quivex_error checkRuntimeUsable(const OptionsRuntime& runtime) {
  const OptionRefusal refused = findRuntimeRefusal(runtime);
  return refused.refused() ? refusal(refused.text()) : quivex_error();
}
