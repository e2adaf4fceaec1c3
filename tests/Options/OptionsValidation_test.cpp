/*
 * Checks the option checks made before a run: checkOptionsUsable over a whole simulation_options
 * and checkRuntimeUsable over the runtime group. It also checks findOptionLimit and
 * invalidOptionText for a single field, and findUnusableOption for the fields one dialog edits. A
 * refusal gives ErrorValidityCheckFailed with a detail naming the field, the value with its unit
 * and the allowed range. A usable set gives ErrorNone with an empty detail. Each case starts from
 * defaults that must pass and changes one thing, so the detail seen belongs to that change alone.
 * Relations, such as maxAngle against minAngle or a grid's cell count, are checked against the
 * current value of the other field.
 */
#include "Options/OptionsValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Options/OptionsRuntime.h"
#include "Options/OptionsTestSupport.h"
#include "Options/simulation_options.h"

namespace {

// NaN and infinities get a message of their own, with no range.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A change to apply to a copy of the defaults, and the exact detail the check must then report.
struct SpoiltOptions {
  std::function<void(simulation_options&)> spoil;
  const char* message;  // the whole detail of the refusal
};

}  // namespace

// One value per field family, each just outside what a run can use; the
// message names the field, the value and what is allowed.
TEST(OptionsValidation, ValuesNoRunCanUseAreRefusedWithTheirRange) {
  clearTestSettings();
  using O = simulation_options&;
  // The beam energy cases show both kinds of bound: 0 is refused because energy must be above 0,
  // while 500 passes elsewhere. The minimum electron energy must also stay below the beam energy,
  // which is 1 keV in the defaults.
  const SpoiltOptions cases[] = {
      {[](O o) { o.physicModel.randomNumberGenerator = 4; },
       "Invalid option randomNumberGenerator: 4 (allowed 0 to 3)"},
      {[](O o) { o.physicModel.energyLossModel = -1; }, "Invalid option energyLossModel: -1 (allowed 0 to 3)"},
      {[](O o) { o.physicModel.partialCrossSectionModel = 6; },
       "Invalid option partialCrossSectionModel: 6 (allowed 0 to 5)"},
      {[](O o) { o.physicModel.directionCosineModel = 3; }, "Invalid option directionCosineModel: 3 (allowed 0 to 2)"},
      {[](O o) { o.physicModel.ionisationPotentialModel = 3; },
       "Invalid option ionisationPotentialModel: 3 (allowed 0 to 2)"},
      {[](O o) { o.microscope.beamEnergy = -20; },
       "Invalid option beamEnergy: -20 keV (allowed above 0 up to 500 keV)"},
      {[](O o) { o.microscope.beamEnergy = 0; }, "Invalid option beamEnergy: 0 keV (allowed above 0 up to 500 keV)"},
      {[](O o) { o.microscope.beamEnergy = 500.5; },
       "Invalid option beamEnergy: 500.5 keV (allowed above 0 up to 500 keV)"},
      {[](O o) { o.microscope.beamEnergy = nan; }, "Invalid option beamEnergy: not a finite number"},
      {[](O o) { o.microscope.electronCount = 0; }, "Invalid option electronCount: 0 (allowed 1 to 1000000000)"},
      {[](O o) { o.microscope.electronCount = 1000000001; },
       "Invalid option electronCount: 1000000001 (allowed 1 to 1000000000)"},
      {[](O o) { o.microscope.noisePercentage = 100.5; },
       "Invalid option noisePercentage: 100.5 % (allowed 0 to 100 %)"},
      {[](O o) { o.microscope.beamRadius = -1; }, "Invalid option beamRadius: -1 nm (allowed 0 to 1000000000 nm)"},
      {[](O o) { o.microscope.scanPointSpacing = -0.5f; },
       "Invalid option scanPointSpacing: -0.5 nm (allowed 0 to 1000000000 nm)"},
      {[](O o) { o.microscope.beamSemiAngle = 1.6; },
       "Invalid option beamSemiAngle: 1.6 rad (allowed from 0, below 1.570796327 rad)"},
      {[](O o) { o.microscope.zPlanePosition = -inf; }, "Invalid option zPlanePosition: not a finite number"},
      {[](O o) { o.physicModel.residualEnergyLoss = -0.001; },
       "Invalid option residualEnergyLoss: -0.001 keV (allowed 0 keV or more)"},
      {[](O o) { o.physicModel.minimumElectronEnergy = 0; },
       "Invalid option minimumElectronEnergy: 0 keV (allowed above 0 keV)"},
      {[](O o) { o.physicModel.minimumElectronEnergy = 1; },  // the beam energy is 1 keV
       "Invalid option minimumElectronEnergy: 1 keV (allowed above 0, below 1 keV)"},
      {[](O o) { o.physicModel.minimumSecondaryEnergy = 2; },
       "Invalid option minimumSecondaryEnergy: 2 keV (allowed below 1 keV)"},
      {[](O o) { o.distributions.backscatteredAngle.divisions = 0; },
       "Invalid option backscatteredAngle.divisions: 0 (allowed 1 to 100000)"},
      {[](O o) { o.distributions.maximumDepth.divisions = 100001; },
       "Invalid option maximumDepth.divisions: 100001 (allowed 1 to 100000)"},
      {[](O o) { o.distributions.backscatteredEnergy.divisions = 2000000000; },
       "Invalid option backscatteredEnergy.divisions: 2000000000 (allowed 1 to 100000)"},
      {[](O o) { o.distributions.transmittedEnergy.minimum = -inf; },
       "Invalid option transmittedEnergy.minimum: not a finite number"},
      {[](O o) { o.distributions.cartesianDivisions[1] = -5; },
       "Invalid option cartesianDivisions[y]: -5 (allowed 1 to 10000000)"},
      {[](O o) { o.distributions.cartesianDivisions[0] = 2000000000; },
       "Invalid option cartesianDivisions[x]: 2000000000 (allowed 1 to 10000000)"},
      // Each count within its bound, the matrix too large.
      {[](O o) {
         // Each count is within 10^7, but 1000 × 1000 × 1000 = 10^9 cells exceeds the 10^7 limit
         // on their product.
         o.distributions.cartesianDivisions[0] = 1000;
         o.distributions.cartesianDivisions[1] = 1000;
         o.distributions.cartesianDivisions[2] = 1000;
       },
       "Invalid option cartesianDivisions[x]*[y]*[z]: 1000000000 cells (allowed 1 to 10000000 cells)"},
      {[](O o) {
         // 2048 × 2048 × 1024 = 2^32. The detail reports the full 4294967296, so the product is
         // not kept in 32 bits, where it would wrap and pass.
         o.distributions.cartesianDivisions[0] = 2048;
         o.distributions.cartesianDivisions[1] = 2048;
         o.distributions.cartesianDivisions[2] = 1024;  // 2^32: 0 in 32-bit integers
       },
       "Invalid option cartesianDivisions[x]*[y]*[z]: 4294967296 cells (allowed 1 to 10000000 cells)"},
      {[](O o) {
         // Cylindric layout: 10000 × 1001 = 10010000 cells, just over 10^7.
         o.distributions.energyGridLayout = GridCylindric;
         o.distributions.cylindricRadiusDivisions = 10000;
         o.distributions.cylindricDepthDivisions = 1001;
       },
       "Invalid option cylindricRadiusDivisions*cylindricDepthDivisions: 10010000 cells (allowed 1 to 10000000 cells)"},
      {[](O o) { o.distributions.sphericDivisions = 10000001; },
       "Invalid option sphericDivisions: 10000001 (allowed 1 to 10000000)"},
      {[](O o) { o.distributions.cartesianSize[2] = -1; },
       "Invalid option cartesianSize[z]: -1 nm (allowed above 0 up to 1000000000 nm)"},
      // A grid of no extent, or of no layout the run knows, records no matrix.
      {[](O o) { o.distributions.cartesianSize[0] = 0; },
       "Invalid option cartesianSize[x]: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {[](O o) { o.distributions.cylindricRadiusSize = 0; },
       "Invalid option cylindricRadiusSize: 0 nm (allowed above 0 up to 1000000000 nm)"},
      {[](O o) { o.distributions.energyGridLayout = 3; },
       "Invalid option energyGridLayout: 3 (allowed 0 to 2)"},
      {[](O o) { o.distributions.energyGridLayout = -1; },
       "Invalid option energyGridLayout: -1 (allowed 0 to 2)"},
      {[](O o) { o.distributions.cylindricDepthDivisions = 0; },
       "Invalid option cylindricDepthDivisions: 0 (allowed 1 to 10000000)"},
      {[](O o) { o.distributions.sphericSize = -3; },
       "Invalid option sphericSize: -3 nm (allowed above 0 up to 1000000000 nm)"},
      {[](O o) { o.adf.minAngle = -0.1; }, "Invalid option minAngle: -0.1 rad (allowed 0 to 1.570796327 rad)"},
      {[](O o) { o.adf.maxAngle = 1.6; }, "Invalid option maxAngle: 1.6 rad (allowed 0 to 1.570796327 rad)"},
      {[](O o) { o.adf.maxAngle = 0.1; },  // below the minimum, 0.2
       "Invalid option maxAngle: 0.1 rad (allowed 0.2 to 1.570796327 rad)"},
      {[](O o) { o.adf.quantumEfficiency = 1.5; }, "Invalid option quantumEfficiency: 1.5 (allowed 0 to 1)"},
      {[](O o) { o.advBackSet.matrixDivisionX = -1; }, "Invalid option matrixDivisionX: -1 mm (allowed 0 mm or more)"},
      {[](O o) {
         o.advBackSet.filterMinimumEnergy = 5;
         o.advBackSet.filterMaximumEnergy = 4;
       },
       "Invalid option filterMaximumEnergy: 4 keV (allowed 5 keV or more)"},
      {[](O o) { o.advBackSet.sensorMatrix = Matrix2D(101, 101, nan); },
       "Invalid option sensorMatrix: not a finite number"},
      {[](O o) { o.energyByPosition.surfaceRecombination = nan; },
       "Invalid option surfaceRecombination: not a finite number"},
      // Enumerations and switches: their codes only, though the engine would take
      // another value as on, or fall back from it.
      {[](O o) { o.microscope.scanningMode = 7; }, "Invalid option scanningMode: 7 (allowed 0 to 2)"},
      {[](O o) { o.microscope.generateSecondaryElectrons = 7; },
       "Invalid option generateSecondaryElectrons: 7 (allowed 0 or 1)"},
      {[](O o) { o.physicModel.xrayIonisationModel = 6; }, "Invalid option xrayIonisationModel: 6 (allowed 0 to 5)"},
      {[](O o) { o.microscope.keepPointDistributions = -1; },
       "Invalid option keepPointDistributions: -1 (allowed 0 or 1)"},
      {[](O o) { o.microscope.advancedBeamSettings = 2; }, "Invalid option advancedBeamSettings: 2 (allowed 0 or 1)"},
      {[](O o) { o.microscope.beamDistribution = 2; }, "Invalid option beamDistribution: 2 (allowed 0 or 1)"},
      {[](O o) { o.microscope.simulateNoise = 2; }, "Invalid option simulateNoise: 2 (allowed 0 or 1)"},
      {[](O o) { o.microscope.noiseKind = 0; }, "Invalid option noiseKind: 0 (allowed 1 or 2)"},
      {[](O o) { o.distributions.backscatteredAngle.enabled = 2; },
       "Invalid option backscatteredAngle.enabled: 2 (allowed 0 or 1)"},
      {[](O o) { o.distributions.maximumDepth.logarithmic = 5; },
       "Invalid option maximumDepth.logarithmic: 5 (allowed 0 or 1)"},
      {[](O o) { o.distributions.energyByPositionEnabled = 2; },
       "Invalid option energyByPositionEnabled: 2 (allowed 0 or 1)"},
      {[](O o) { o.distributions.gridRelativeToScanPoint = 2; },
       "Invalid option gridRelativeToScanPoint: 2 (allowed 0 or 1)"},
      {[](O o) { o.distributions.maximumRangeMode = 4; }, "Invalid option maximumRangeMode: 4 (allowed 0 to 3)"},
      {[](O o) { o.advBackSet.filterByEnergy = 2; }, "Invalid option filterByEnergy: 2 (allowed 0 or 1)"},
      {[](O o) { o.adf.enabled = 2; }, "Invalid option adf.enabled: 2 (allowed 0 or 1)"},
      {[](O o) { o.adf.keepAngles = -1; }, "Invalid option keepAngles: -1 (allowed 0 or 1)"},
  };
  // Every case copies these defaults, so the refusals rest on default values such as the 1 keV
  // beam energy.
  const simulation_options defaults;
  ASSERT_EQ(defaults.microscope.beamEnergy, 1.0);
  // The defaults must pass on their own, otherwise every case would fail for a reason other than
  // its change.
  EXPECT_EQ(checkOptionsUsable(defaults).code, ErrorNone);
  for (const auto& c : cases) {
    simulation_options o = defaults;
    c.spoil(o);
    const quivex_error result = checkOptionsUsable(o);
    EXPECT_EQ(result.code, ErrorValidityCheckFailed) << c.message;
    // Compared whole: field name, value formatting, unit and range text must all match.
    EXPECT_EQ(result.detail, c.message);
  }
}

// The bounds themselves, the last codes of enumerations and switches, and every value
// of fields whose values all mean something.
TEST(OptionsValidation, BoundsAndValuesWithAMeaningForAnyNumberPass) {
  using O = simulation_options&;
  // Each change is applied to fresh defaults and must leave the detail empty.
  const std::function<void(O)> usable[] = {
      [](O o) { o.microscope.beamEnergy = 500; },
      [](O o) {
        // 29.9 keV passes under a 30 keV beam: the minimum electron energy's upper bound follows
        // the beam energy.
        o.microscope.beamEnergy = 30;
        o.physicModel.minimumElectronEnergy = 29.9;
      },
      [](O o) { o.microscope.electronCount = 1000000000; },
      [](O o) { o.microscope.beamRadius = 0; },
      [](O o) { o.microscope.noisePercentage = 100; },
      [](O o) { o.physicModel.minimumElectronEnergyMonsel = -1; },  // the region's work function
      [](O o) {
        // Equal angles pass: maxAngle may equal minAngle.
        o.adf.minAngle = 0.5;
        o.adf.maxAngle = 0.5;
      },
      [](O o) { o.adf.maxAngle = 1.5707963267948966; },
      [](O o) { o.distributions.cartesianSize[0] = 1e-3; },
      // The largest counts: histograms, and energy matrices of 10^7 cells.
      [](O o) {
        // 100000, the upper bound, on all five histograms at once.
        for (DistributionRange* range :
             {&o.distributions.maximumDepth, &o.distributions.backscatteredEnergy, &o.distributions.transmittedEnergy,
              &o.distributions.backscatteredRadius, &o.distributions.backscatteredAngle})
          range->divisions = 100000;
      },
      [](O o) {
        // 1000 × 100 × 100 = 10^7 cells, exactly the limit.
        o.distributions.cartesianDivisions[0] = 1000;
        o.distributions.cartesianDivisions[1] = 100;
        o.distributions.cartesianDivisions[2] = 100;
      },
      [](O o) {
        // One axis at 10^7 and the others at 1, still 10^7 cells.
        o.distributions.cartesianDivisions[2] = 10000000;
        o.distributions.cartesianDivisions[0] = o.distributions.cartesianDivisions[1] = 1;
      },
      [](O o) {
        // 10000 × 1000 = 10^7 cells, the same limit as the cartesian grid; one more depth division
        // is refused above.
        o.distributions.energyGridLayout = GridCylindric;
        o.distributions.cylindricRadiusDivisions = 10000;
        o.distributions.cylindricDepthDivisions = 1000;
      },
      // Only the layout in use is allocated: the other layouts' counts need only their own bounds.
      [](O o) {
        // With the spheric layout, cartesian and cylindric counts of 10^7 each pass, though their
        // products would be far over the limit.
        o.distributions.energyGridLayout = GridSpheric;
        o.distributions.sphericDivisions = 10000000;
        o.distributions.cartesianDivisions[0] = o.distributions.cartesianDivisions[1] = 10000000;
        o.distributions.cylindricRadiusDivisions = o.distributions.cylindricDepthDivisions = 10000000;
      },
      [](O o) {
        // Named codes from the enumerations and the switches turned on or off all pass together.
        o.physicModel.xrayIonisationModel = XRayIonisationJakoby;
        o.microscope.scanningMode = ScanYZ;
        o.microscope.generateSecondaryElectrons = 1;
        o.microscope.beamDistribution = BeamUniform;
        o.microscope.noiseKind = NoiseShot;
        o.microscope.simulateNoise = 1;
        o.distributions.maximumRangeMode = RangeFixed;
        o.distributions.gridRelativeToScanPoint = 1;
        o.distributions.backscatteredAngle.logarithmic = 1;
        o.adf.enabled = 0;
      },
      [](O o) { o.physicModel.maxSecondaryOrder = -1; },  // no secondary electron is followed
  };
  for (std::size_t i = 0; i < std::size(usable); ++i) {
    simulation_options o;
    usable[i](o);
    // The detail is compared so that a failure prints the refusal text; the index shows which
    // change failed.
    EXPECT_EQ(checkOptionsUsable(o).detail, "") << i;
  }
}

// SET and RANGE find the limit of the field they write by its address.
TEST(OptionsValidation, TheLimitOfAFieldIsFoundByItsAddress) {
  // Limits are looked up by the field's address within this options object.
  simulation_options o;
  const OptionLimit* energy = findOptionLimit(o, &o.microscope.beamEnergy);
  ASSERT_NE(energy, nullptr);
  EXPECT_STREQ(energy->name, "beamEnergy");
  // kHighestBeamEnergy, the closed upper bound, lies inside the range.
  EXPECT_TRUE(energy->range.contains(kHighestBeamEnergy));
  EXPECT_EQ(invalidOptionText(*energy, -20), "Invalid option beamEnergy: -20 keV (allowed above 0 up to 500 keV)");
  const OptionLimit* divisions = findOptionLimit(o, &o.distributions.maximumDepth.divisions);
  ASSERT_NE(divisions, nullptr);
  EXPECT_STREQ(divisions->name, "maximumDepth.divisions");
  const OptionLimit* secondaries = findOptionLimit(o, &o.microscope.generateSecondaryElectrons);
  ASSERT_NE(secondaries, nullptr);
  // A switch's range is its codes, not an interval: 0.5 lies between 0 and 1 and is still outside.
  EXPECT_FALSE(secondaries->range.contains(0.5));
  EXPECT_EQ(invalidOptionText(*secondaries, 7), "Invalid option generateSecondaryElectrons: 7 (allowed 0 or 1)");
  // maxSecondaryOrder has no limit entry, which is why -1 passed in the test above.
  EXPECT_EQ(findOptionLimit(o, &o.physicModel.maxSecondaryOrder), nullptr);
  // Another options object holds other addresses.
  const simulation_options other;
  // The address of o's field is not found in other, since entries are tied to one object's
  // addresses.
  EXPECT_EQ(findOptionLimit(other, &o.microscope.beamEnergy), nullptr);
}

// A dialog asks only about the fields it edits: another group's bad value is not its
// refusal, a relation is the later field's, and the field refused is given back.
TEST(OptionsValidation, OnlyTheListedFieldsAreAskedAbout) {
  simulation_options o;
  // Two faults in two groups: beamEnergy out of range, and maxAngle 0.3 below minAngle 0.4.
  o.microscope.beamEnergy = -1;
  o.adf.minAngle = 0.4;
  o.adf.maxAngle = 0.3;
  std::string text = "stale";
  // With minAngle alone nothing is refused, because the relation belongs to maxAngle. text is
  // cleared of its earlier content.
  EXPECT_EQ(findUnusableOption(o, {&o.adf.minAngle}, text), nullptr);
  EXPECT_EQ(text, "");
  // Both angles listed: maxAngle is returned, and its allowed range starts at the current minAngle
  // 0.4.
  EXPECT_EQ(findUnusableOption(o, {&o.adf.minAngle, &o.adf.maxAngle}, text), &o.adf.maxAngle);
  EXPECT_EQ(text, "Invalid option maxAngle: 0.3 rad (allowed 0.4 to 1.570796327 rad)");
  // maxAngle is listed first and is still refused, yet beamEnergy is returned, so list order does
  // not decide which refusal is reported.
  EXPECT_EQ(findUnusableOption(o, {&o.adf.maxAngle, &o.microscope.beamEnergy}, text), &o.microscope.beamEnergy);
  EXPECT_EQ(text, "Invalid option beamEnergy: -1 keV (allowed above 0 up to 500 keV)");
  // 10000 × 10000 × the default z count is over 10^7 cells. Listing only the x count still reports
  // the product, because the cell limit is tied to the x field.
  o.distributions.cartesianDivisions[0] = o.distributions.cartesianDivisions[1] = 10000;
  EXPECT_EQ(findUnusableOption(o, {&o.distributions.cartesianDivisions[0]}, text),
            &o.distributions.cartesianDivisions[0]);
  // Only the prefix is checked, because the product depends on the default z count.
  EXPECT_EQ(text.rfind("Invalid option cartesianDivisions[x]*[y]*[z]: ", 0), 0u) << text;
}

TEST(OptionsValidation, RuntimeCounts) {
  // Each row sets the four counts. An empty message means the group must pass with ErrorNone.
  const struct {
    int32_t displayed, pointsPerThread, threads, keepMode;
    const char* message;  // empty: usable
  } cases[] = {
      {200, 5, 1, KeepDisplayedOnly, ""},
      {2, 1, 32, KeepNone, ""},
      {10000000, 10000000, 1, KeepAll, ""},
      {1, 5, 1, KeepNone, "Invalid option displayedTrajectories: 1 (allowed 2 to 10000000)"},
      {200, 0, 1, KeepNone, "Invalid option scanPointsPerThread: 0 (allowed 1 to 10000000)"},
      {200, 5, 0, KeepNone, "Invalid option maxThreads: 0 (allowed 1 to 32)"},
      {200, 5, 33, KeepNone, "Invalid option maxThreads: 33 (allowed 1 to 32)"},
      {200, 5, 1, 3, "Invalid option keepTrajectoriesMode: 3 (allowed 0 to 2)"},
  };
  for (const auto& c : cases) {
    OptionsRuntime runtime;
    runtime.displayedTrajectories = c.displayed;
    runtime.scanPointsPerThread = c.pointsPerThread;
    runtime.maxThreads = c.threads;
    runtime.keepTrajectoriesMode = c.keepMode;
    const quivex_error result = checkRuntimeUsable(runtime);
    EXPECT_EQ(result.detail, c.message);
    // The rows hit each bound and one past it: displayed 2 to 10^7, points per thread 1 to 10^7,
    // threads 1 to 32, keep mode 0 to 2.
    EXPECT_EQ(result.code, *c.message ? ErrorValidityCheckFailed : ErrorNone) << c.message;
  }
}
