/*
 * Writes the options block in the current layout and reads it back from any supported layout.
 * write and the current-layout branch of read walk the groups in the same fixed order between the
 * block's begin and end tags, and each group handles its own tags and version. A block older than
 * kCurrentLayoutVersion goes to read_3135 instead. That reader fills the same groups field by
 * field, first from untagged fields and then from a chain of named sections, and sets fixed values
 * for fields its version predates. Both paths fill the caller's options in place and return as
 * soon as something is missing.
 */
#include "Options/simulation_options_rw.h"

#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "Options/OptionsRuntime.h"
#include "Platform/Log.h"
#include "Base/StreamUtils.h"

namespace {

constexpr char kBeginTag[] = "*SIMULATIONOPT";
constexpr char kEndTag[] = "*SIM_OPT_END";
// Versions from this one on use the current layout.
constexpr int32_t kCurrentLayoutVersion = 3010404;
// Blocks below this version carry a runtime block between PhysicModel and XRay.
constexpr int32_t kWithoutRuntimeVersion = 30107002;

// Legacy layout thresholds.
constexpr int32_t kLegacyNoiseVersion = 3010403;
// Blocks below this version carry no distribution ranges.
constexpr int32_t kLegacyRangesVersion = 3010400;
// Blocks below this version carry no logarithmic-scale flags.
constexpr int32_t kLegacyLogFlagsVersion = 3010309;
// The only legacy version below kLegacyLogFlagsVersion that is still read.
constexpr int32_t kLegacyOldestAccepted = 3010305;

// True for an ifstream that failed to open, a stream with no buffer, or one already in a failed
// state. It is checked before the first tag, so an absent file gets its own error rather than a
// missing-tag one.
bool hasNoFile(std::istream& in) {
  if (const auto* file = dynamic_cast<const std::ifstream*>(&in); file && !file->is_open()) return true;
  return in.rdbuf() == nullptr || in.fail();
}

// readTag reports a miss through its result, and each caller turns false into tagNotFound instead
// of letting it throw.
bool findSection(std::istream& in, const char* text) { return readTag(in, kTagWidth, text); }

}  // namespace

// The group order here must match the order read expects; a group moved here has to move there as
// well.
quivex_error simulation_options_rw::write(const simulation_options& options, std::ostream& out) {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  options.adf.write(out);
  options.advBackSet.write(out);
  options.distributions.write(out);
  options.energyByPosition.write(out);
  options.microscope.write(out);
  options.physicModel.write(out);
  options.xray.write(out);
  writeTag(out, kEndTag);
  return quivex_error(ErrorNone);
}

quivex_error simulation_options_rw::read(simulation_options& options, std::istream& in) {
  if (hasNoFile(in)) return quivex_error(ErrorInvalidStream, "options block: the file ends before it");
  if (!readTag(in, kTagWidth, kBeginTag)) return tagNotFound(kBeginTag);
  const int32_t version = readInt32(in);
  // A version cut short must not pass for an older layout.
  if (!in) return quivex_error(ErrorInvalidStream, "options block: truncated version");
  // The legacy reader continues from the stream position just past the version.
  if (version < kCurrentLayoutVersion) return read_3135(options, in, version);

  options.adf.read(in);
  options.advBackSet.read(in);
  options.distributions.read(in);
  options.energyByPosition.read(in);
  options.microscope.read(in);
  options.physicModel.read(in);
  // The old runtime block is read into a throwaway object only to move the stream to where the
  // XRay group begins.
  if (version < kWithoutRuntimeVersion) {
    // The runtime settings belong to the simulator now: read past them.
    OptionsRuntime dropped;
    dropped.read(in);
  }
  options.xray.read(in);
  expectTag(in, kTagWidth, kEndTag);
  return quivex_error(ErrorNone);
}

// Reads the legacy fields in the exact order older files wrote them. Fields before the first named
// section have no tags at all, so a single missing or extra read shifts everything that follows.
quivex_error simulation_options_rw::read_3135(simulation_options& options, std::istream& in, int32_t version) {
  OptionsMicroscope& microscope = options.microscope;
  OptionsDistributions& distributions = options.distributions;
  OptionsAdvBackSet& sensor = options.advBackSet;
  OptionsPhysicModel& physics = options.physicModel;

  // Legacy layouts have no scanning-mode fields, so XY scanning at plane positions 0 is assumed.
  microscope.scanningMode = ScanXY;
  microscope.xPlanePosition = 0.0;
  microscope.yPlanePosition = 0.0;

  // Versions from kLegacyNoiseVersion on store kind, switch and percentage. Older ones get noise
  // off.
  if (version < kLegacyNoiseVersion) {
    microscope.noisePercentage = 0.0;
    microscope.noiseKind = NoisePercentage;
    microscope.simulateNoise = 0;
  } else {
    readInt32(in, microscope.noiseKind);
    readInt32(in, microscope.simulateNoise);
    readDouble(in, microscope.noisePercentage);
  }

  // The ranges are stored maximum before minimum, in this order. Version 3010400 reads ten doubles
  // here; anything older reads none and sets both bounds of all five ranges to kAutoRangeLimit.
  DistributionRange* const rangesInLimitOrder[] = {
      &distributions.backscatteredEnergy, &distributions.transmittedEnergy, &distributions.backscatteredRadius,
      &distributions.maximumDepth, &distributions.backscatteredAngle};
  for (DistributionRange* r : rangesInLimitOrder) {
    if (version < kLegacyRangesVersion) {
      r->maximum = kAutoRangeLimit;
      r->minimum = kAutoRangeLimit;
    } else {
      readDouble(in, r->maximum);
      readDouble(in, r->minimum);
    }
  }

  // The flags come in a different order from the limits: maximum depth first, then the other four,
  // then the X-ray flag.
  DistributionRange* const rangesInFlagOrder[] = {
      &distributions.maximumDepth, &distributions.backscatteredEnergy, &distributions.transmittedEnergy,
      &distributions.backscatteredRadius, &distributions.backscatteredAngle};
  if (version < kLegacyLogFlagsVersion) {
    for (DistributionRange* r : rangesInFlagOrder) r->logarithmic = 0;
    distributions.xrayLogarithmic = 0;
    // Among versions below kLegacyLogFlagsVersion only kLegacyOldestAccepted goes on; for example
    // 3010308 gets zeroed flags and then ErrorFileVersion, leaving options partly filled.
    if (version != kLegacyOldestAccepted)
      return quivex_error(ErrorFileVersion, "version " + std::to_string(version));
  } else {
    for (DistributionRange* r : rangesInFlagOrder) readInt32(in, r->logarithmic);
    readInt32(in, distributions.xrayLogarithmic);
  }

  // The fields so far are read unchecked, so a stream that failed during them is reported here,
  // before any section is sought.
  if (hasNoFile(in)) return quivex_error(ErrorInvalidStream, "older options block: truncated distribution scales");

  if (!findSection(in, "*DISTSELECT")) return tagNotFound("*DISTSELECT");
  readInt32(in, distributions.xrayEnabled);
  // The X-ray switch is read first, then these four, then energy-by-position, and the angle
  // distribution's switch last.
  for (DistributionRange* r : {&distributions.maximumDepth, &distributions.backscatteredEnergy,
                               &distributions.transmittedEnergy, &distributions.backscatteredRadius})
    readInt32(in, r->enabled);
  readInt32(in, distributions.energyByPositionEnabled);
  readInt32(in, distributions.backscatteredAngle.enabled);

  if (!findSection(in, "*DISTNUMPTS")) return tagNotFound("*DISTNUMPTS");
  for (DistributionRange* r : {&distributions.maximumDepth, &distributions.backscatteredEnergy,
                               &distributions.transmittedEnergy, &distributions.backscatteredRadius})
    readInt32(in, r->divisions);
  // This slot is read and discarded only to stay aligned with the Cartesian division counts that
  // follow.
  readInt32(in);  // unused
  for (int32_t& divisions : distributions.cartesianDivisions) readInt32(in, divisions);
  readInt32(in, distributions.backscatteredAngle.divisions);

  if (!findSection(in, "*XRAY")) return tagNotFound("*XRAY");
  readInt32(in, distributions.xrayDivisions);
  // In this layout the X-ray group's two fields sit in the *XRAY section, beside the X-ray
  // division count.
  readDouble(in, options.xray.xrayValue);
  readInt32(in, options.xray.xrayFlag);

  if (!findSection(in, "*ENERGYBYPOS")) return tagNotFound("*ENERGYBYPOS");
  OptionsEnergyByPosition& energy = options.energyByPosition;
  readInt32(in, energy.sumOverProjectedAxes);
  readInt32(in, energy.projection);
  readInt32(in, energy.yPlaneIndex);
  readInt32(in, energy.zPlaneIndex);
  // The grid centre and size belong to the distributions group, although they sit in this section.
  for (double& value : distributions.gridCentre) readDouble(in, value);
  for (double& value : distributions.cartesianSize) readDouble(in, value);
  readDouble(in, energy.visibleEnergyFraction);

  if (!findSection(in, "*MICROSETUP")) return tagNotFound("*MICROSETUP");
  readDouble(in, microscope.reserved1);
  readDouble(in, microscope.beamRadius);
  readDouble(in, microscope.beamSemiAngle);
  readDouble(in, microscope.zPlanePosition);
  readDouble(in, microscope.gaussianVariance);
  readInt32(in, microscope.beamDistribution);
  readInt32(in, microscope.advancedBeamSettings);
  readInt32(in, microscope.electronCount);
  readDouble(in, microscope.reserved2);
  readDouble(in, microscope.beamEnergy);
  readDouble(in, microscope.reserved3);
  readInt32(in);  // unused
  readInt32(in, microscope.generateSecondaryElectrons);
  readInt32(in, microscope.reserved4);
  // A non-zero old switch overrides the noise fields read or set earlier, selecting shot noise and
  // turning noise on; zero leaves them as they were.
  if (readInt32(in) != 0) {  // the old shot-noise switch
    microscope.noiseKind = NoiseShot;
    microscope.simulateNoise = 1;
  }
  // The spacing is stored as a float in this layout.
  readFloat(in, microscope.scanPointSpacing);

  if (!findSection(in, "*SIMOPTIONS")) return tagNotFound("*SIMOPTIONS");
  {
    // Runtime settings belong to the simulator now: read and dropped.
    OptionsRuntime dropped;
    // Of the fields in this section, only keepPointDistributions is kept; the rest only keep the
    // read position in step.
    readInt32(in, dropped.displayedTrajectories);
    readInt32(in, dropped.scanPointsPerThread);
    readInt32(in, dropped.keepTrajectoriesMode);
    readInt32(in, microscope.keepPointDistributions);
    readInt32(in, dropped.maxThreads);
    readInt32(in);  // unused
    QUIVEX_LOG(3, "Maximum number of threads: " + std::to_string(dropped.maxThreads));
  }

  if (!findSection(in, "*RANGESETTING")) return tagNotFound("*RANGESETTING");
  readInt32(in, distributions.maximumRangeMode);
  readDouble(in);  // unused
  readDouble(in);  // unused

  if (!findSection(in, "*MATRIXSETTING")) return tagNotFound("*MATRIXSETTING");
  // Both flags are single bytes.
  readByte(in, sensor.useSensor);
  readDouble(in, sensor.workingDistance);
  readDouble(in, sensor.matrixDivisionX);
  readDouble(in, sensor.matrixDivisionY);
  readByte(in, sensor.matrixLoaded);
  // The matrix, kSensorMatrixSize squared doubles row by row, is present only when both bytes are
  // non-zero. With useSensor 0 and matrixLoaded 1 nothing is read and the flag is cleared.
  if (sensor.useSensor != 0 && sensor.matrixLoaded != 0) {
    const int32_t size = OptionsAdvBackSet::kSensorMatrixSize;
    // A fresh zeroed matrix replaces any matrix the group held before.
    sensor.sensorMatrix = Matrix2D(size, size, 0.0);
    for (std::vector<double>& row : sensor.sensorMatrix.values)
      for (double& value : row) readDouble(in, value);
  } else if (sensor.matrixLoaded == 1) {
    // The flag promises a matrix these bytes did not give.
    sensor.matrixLoaded = 0;
  }
  readDouble(in, sensor.reserved5);
  readDouble(in, sensor.reserved6);
  // Maximum comes before minimum here as well.
  readDouble(in, sensor.filterMaximumEnergy);
  readDouble(in, sensor.filterMinimumEnergy);
  for (double& value : sensor.filterValues) readDouble(in, value);
  readInt32(in, sensor.filterByEnergy);

  if (!findSection(in, "*FLAGSPHYSICMO")) return tagNotFound("*FLAGSPHYSICMO");
  readInt32(in, physics.randomNumberGenerator);
  readInt32(in, physics.energyLossModel);
  readInt32(in, physics.totalCrossSectionModel);
  readInt32(in, physics.partialCrossSectionModel);
  readInt32(in, physics.directionCosineModel);  // kept as read in this layout
  readInt32(in, physics.xrayIonisationModel);
  readInt32(in, physics.ionisationPotentialModel);

  if (!findSection(in, "*PHYSICSETTING")) return tagNotFound("*PHYSICSETTING");
  readInt32(in, physics.maxSecondaryOrder);
  readDouble(in, physics.minimumElectronEnergy);
  readDouble(in, physics.residualEnergyLoss);
  readDouble(in, physics.minimumElectronEnergyMonsel);
  readDouble(in, physics.minimumSecondaryEnergy);

  // The last two tags are checked with expectTag, not findSection.
  expectTag(in, kTagWidth, "*ADFSETTINGS");
  OptionsADFSet& adf = options.adf;
  readInt32(in, adf.enabled);
  readInt32(in, adf.keepAngles);
  readDouble(in, adf.maxAngle);
  readDouble(in, adf.minAngle);
  readInt32(in, adf.maxKeptAngles);

  expectTag(in, kTagWidth, "*SIMOPTIONS_END");
  return quivex_error(ErrorNone);
}
