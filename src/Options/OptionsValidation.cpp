#include "Options/OptionsValidation.h"

#include <cmath>
#include <string>

#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"

namespace {

struct Checker {
  quivex_error result;

  bool failed() const { return result.code != ErrorNone; }

  void fail(const std::string& detail) {
    if (!failed()) result = quivex_error(ErrorValidityCheckFailed, detail);
  }
  void code(const char* name, int32_t value, int32_t lowest, int32_t highest) {
    if (value < lowest || value > highest)
      fail("Invalid option " + std::string(name) + ": " + std::to_string(value) + " (allowed " +
           std::to_string(lowest) + " to " + std::to_string(highest) + ")");
  }
  void atLeastOne(const char* name, int32_t value) {
    if (value < 1) fail("Invalid option " + std::string(name) + ": " + std::to_string(value) + " (must be 1 or more)");
  }
  void finite(const char* name, double value) {
    if (!std::isfinite(value)) fail("Invalid option " + std::string(name) + ": not a finite number");
  }
};

}  // namespace

quivex_error checkOptionsUsable(const simulation_options& options) {
  Checker check;
  const OptionsPhysicModel& physics = options.physicModel;
  check.code("randomNumberGenerator", physics.randomNumberGenerator, RandomPress1986, RandomBoostLaggedFibonacci607);
  check.code("energyLossModel", physics.energyLossModel, EnergyLossJoyLuo, EnergyLossBethe);
  check.code("totalCrossSectionModel", physics.totalCrossSectionModel, CrossSectionMottInterpolation,
             CrossSectionElsepa);
  check.code("partialCrossSectionModel", physics.partialCrossSectionModel, CrossSectionMottInterpolation,
             CrossSectionElsepa);
  check.code("directionCosineModel", physics.directionCosineModel, DirectionCosineSoum, DirectionCosineVarlet);
  check.code("ionisationPotentialModel", physics.ionisationPotentialModel, IonisationPotentialJoyLuo,
             IonisationPotentialPH);
  check.finite("residualEnergyLoss", physics.residualEnergyLoss);
  check.finite("minimumElectronEnergy", physics.minimumElectronEnergy);
  check.finite("minimumElectronEnergyMonsel", physics.minimumElectronEnergyMonsel);
  check.finite("minimumSecondaryEnergy", physics.minimumSecondaryEnergy);

  const OptionsMicroscope& microscope = options.microscope;
  const struct {
    const char* name;
    double value;
  } microscopeValues[] = {
      {"reserved1", microscope.reserved1},
      {"reserved2", microscope.reserved2},
      {"beamEnergy", microscope.beamEnergy},
      {"reserved3", microscope.reserved3},
      {"beamRadius", microscope.beamRadius},
      {"beamSemiAngle", microscope.beamSemiAngle},
      {"zPlanePosition", microscope.zPlanePosition},
      {"yPlanePosition", microscope.yPlanePosition},
      {"xPlanePosition", microscope.xPlanePosition},
      {"gaussianVariance", microscope.gaussianVariance},
      {"noisePercentage", microscope.noisePercentage},
      {"scanPointSpacing", microscope.scanPointSpacing},
  };
  for (const auto& v : microscopeValues) check.finite(v.name, v.value);

  const OptionsDistributions& d = options.distributions;
  const struct {
    const char* name;
    const DistributionRange& range;
  } ranges[] = {{"maximumDepth", d.maximumDepth},
                {"backscatteredEnergy", d.backscatteredEnergy},
                {"transmittedEnergy", d.transmittedEnergy},
                {"backscatteredRadius", d.backscatteredRadius},
                {"backscatteredAngle", d.backscatteredAngle}};
  for (const auto& r : ranges) {
    const std::string name(r.name);
    check.atLeastOne((name + ".divisions").c_str(), r.range.divisions);
    check.finite((name + ".maximum").c_str(), r.range.maximum);
    check.finite((name + ".minimum").c_str(), r.range.minimum);
  }
  const char* axes[] = {"x", "y", "z"};
  for (int axis = 0; axis < 3; ++axis) {
    const std::string suffix = std::string("[") + axes[axis] + "]";
    check.atLeastOne(("cartesianDivisions" + suffix).c_str(), d.cartesianDivisions[axis]);
    check.finite(("gridCentre" + suffix).c_str(), d.gridCentre[axis]);
    check.finite(("cartesianSize" + suffix).c_str(), d.cartesianSize[axis]);
  }
  check.atLeastOne("sphericDivisions", d.sphericDivisions);
  check.atLeastOne("cylindricRadiusDivisions", d.cylindricRadiusDivisions);
  check.atLeastOne("cylindricDepthDivisions", d.cylindricDepthDivisions);
  check.finite("sphericSize", d.sphericSize);
  check.finite("cylindricRadiusSize", d.cylindricRadiusSize);
  check.finite("cylindricDepthSize", d.cylindricDepthSize);

  const OptionsAdvBackSet& sensor = options.advBackSet;
  check.finite("workingDistance", sensor.workingDistance);
  check.finite("matrixDivisionX", sensor.matrixDivisionX);
  check.finite("matrixDivisionY", sensor.matrixDivisionY);
  check.finite("filterMaximumEnergy", sensor.filterMaximumEnergy);
  check.finite("filterMinimumEnergy", sensor.filterMinimumEnergy);
  for (double value : sensor.filterValues) check.finite("filterValues", value);
  for (const std::vector<double>& row : sensor.sensorMatrix.values)
    for (double value : row) check.finite("sensorMatrix", value);

  const OptionsADFSet& adf = options.adf;
  check.finite("maxAngle", adf.maxAngle);
  check.finite("minAngle", adf.minAngle);
  check.finite("quantumEfficiency", adf.quantumEfficiency);

  check.finite("visibleEnergyFraction", options.energyByPosition.visibleEnergyFraction);
  check.finite("surfaceRecombination", options.energyByPosition.surfaceRecombination);
  return check.result;
}

quivex_error checkRuntimeUsable(const OptionsRuntime& runtime) {
  Checker check;
  check.atLeastOne("scanPointsPerThread", runtime.scanPointsPerThread);
  check.atLeastOne("maxThreads", runtime.maxThreads);
  return check.result;
}
