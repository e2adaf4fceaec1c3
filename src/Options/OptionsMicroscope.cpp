/*
 * Stores the beam, scan and noise settings as a tagged binary block. write and read share one
 * field order that differs from the declaration and reset order: the scanning mode and the x and y
 * plane positions lead, while zPlanePosition sits among the beam fields. The reserved values are
 * carried through unchanged, and read replaces the group with its filled copy only after the end
 * tag check.
 */
#include "Options/OptionsMicroscope.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*MICRO_SET_BEG";
constexpr char kEndTag[] = "*MICRO_SET_END";
// First version whose block holds the scanning mode and plane positions.
constexpr int32_t kScanningPlaneVersion = 3010406;
}  // namespace

void OptionsMicroscope::reset() {
  reserved1 = 0.0;
  electronCount = 1000;
  reserved2 = 0.0;
  beamEnergy = 1.0;
  reserved3 = 1.0;
  keepPointDistributions = 0;
  beamRadius = 5.0;
  beamSemiAngle = 0.0;
  zPlanePosition = 0.0;
  yPlanePosition = 0.0;
  xPlanePosition = 0.0;
  scanningMode = ScanXY;
  gaussianVariance = 1.65;
  beamDistribution = BeamGaussian;
  advancedBeamSettings = 0;
  noiseKind = NoisePercentage;
  simulateNoise = 0;
  noisePercentage = 0.0;
  generateSecondaryElectrons = 0;
  reserved4 = 0;
  scanPointSpacing = 1.0f;
}

void OptionsMicroscope::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, scanningMode);
  writeDouble(out, xPlanePosition);
  writeDouble(out, yPlanePosition);
  writeInt32(out, noiseKind);
  writeInt32(out, simulateNoise);
  writeDouble(out, noisePercentage);
  writeDouble(out, reserved1);
  writeDouble(out, beamRadius);
  writeDouble(out, beamSemiAngle);
  writeDouble(out, zPlanePosition);
  writeDouble(out, gaussianVariance);
  writeInt32(out, beamDistribution);
  writeInt32(out, advancedBeamSettings);
  writeInt32(out, electronCount);
  writeDouble(out, reserved2);
  writeDouble(out, beamEnergy);
  writeDouble(out, reserved3);
  // An int32 slot written as 0 that has no field; read discards it.
  writeInt32(out, 0);
  writeInt32(out, generateSecondaryElectrons);
  writeInt32(out, reserved4);
  // scanPointSpacing is the block's only float; every other number is an int32 or a double.
  writeFloat(out, scanPointSpacing);
  writeInt32(out, keepPointDistributions);
  writeTag(out, kEndTag);
}

void OptionsMicroscope::read(std::istream& in) {
  OptionsMicroscope next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  const int32_t version = readInt32(in);
  // Blocks older than 3010406 hold noiseKind right after the version; the mode and the x and y
  // planes then get their reset values, ScanXY and 0, while zPlanePosition is still read later.
  if (version < kScanningPlaneVersion) {
    next.scanningMode = ScanXY;
    next.xPlanePosition = 0.0;
    next.yPlanePosition = 0.0;
  } else {
    readInt32(in, next.scanningMode);
    readDouble(in, next.xPlanePosition);
    readDouble(in, next.yPlanePosition);
  }
  readInt32(in, next.noiseKind);
  readInt32(in, next.simulateNoise);
  readDouble(in, next.noisePercentage);
  readDouble(in, next.reserved1);
  readDouble(in, next.beamRadius);
  readDouble(in, next.beamSemiAngle);
  readDouble(in, next.zPlanePosition);
  readDouble(in, next.gaussianVariance);
  readInt32(in, next.beamDistribution);
  readInt32(in, next.advancedBeamSettings);
  readInt32(in, next.electronCount);
  readDouble(in, next.reserved2);
  readDouble(in, next.beamEnergy);
  readDouble(in, next.reserved3);
  readInt32(in);  // reserved, always written as 0
  readInt32(in, next.generateSecondaryElectrons);
  readInt32(in, next.reserved4);
  readFloat(in, next.scanPointSpacing);
  readInt32(in, next.keepPointDistributions);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
