/*
 * Sets up a simulation's result holders and writes and reads its results block. prepare makes
 * empty matrices and a point-spread graph sized from the energy grid. The block is an opening tag,
 * the version, a presence byte followed by its payload for each matrix, and an end tag. The reader
 * hands the legacy version to the supplied reader and otherwise rebuilds the matrices from the
 * options before filling them.
 */
#include "Results/simulation_results.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "Options/simulation_options.h"
#include "Base/StreamUtils.h"

namespace {

constexpr const char* kTag = "*SIMRESULTS%%%%";
constexpr const char* kEndTag = "*SIMRESULTSEND";
constexpr int32_t kLegacyVersion = 20031202;
constexpr int32_t kOldestCurrentForm = 30104074;

// Integer part of a value that may not be finite or may not fit: no bins then.
int32_t integerPart(double value) {
  // NaN, infinities, negatives and anything above the int32 maximum all give 0, so a bad option
  // yields an empty graph rather than an undefined cast.
  if (!std::isfinite(value) || value < 0.0 || value > 2147483647.0) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

void simulation_results::prepare(const simulation_options& options) {
  totalEnergyMatrix.reset(new EnergyMatrix(options, 0.0, 0.0, 0.0));
  totalDiffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(options, 0.0, 0.0, 0.0));
  const OptionsDistributions& d = options.distributions;
  int32_t range = 0;
  int32_t bins = 0;
  switch (d.energyGridLayout) {
    case GridCartesian: {
      // Range is the grid's diagonal and bins the number of cell diagonals that fit in it: size
      // 100 × 100 with 10 × 10 divisions gives range 141 and bins integerPart(141 / 14.14) = 9.
      range = integerPart(std::sqrt(d.cartesianSize[0] * d.cartesianSize[0] + d.cartesianSize[1] * d.cartesianSize[1]));
      const double cx = d.cartesianSize[0] / d.cartesianDivisions[0];
      const double cy = d.cartesianSize[1] / d.cartesianDivisions[1];
      bins = integerPart(range / std::sqrt(cx * cx + cy * cy));
      break;
    }
    case GridCylindric:
      range = integerPart(d.cylindricRadiusSize);
      bins = d.cylindricRadiusDivisions;
      break;
    case GridSpheric:
      range = integerPart(d.sphericSize);
      bins = d.sphericDivisions;
      break;
    default:
      break;
  }
  // Cylindric and spheric division counts are used as given, so only this clamp keeps a negative
  // count out of the unsigned cast.
  if (bins < 0) bins = 0;
  pointSpreadFunction.reset(new GraphData(static_cast<unsigned>(bins), 0, 1, "PointSpreadFunction", "radius (nm)",
                                          "Delta_E (keV/nm\xC2\xB2)", 1.0, range));
}

void simulation_results::resetEnergyMatrices() {
  totalEnergyMatrix.reset();
  totalDiffusedEnergyMatrix.reset();
}

void writeSimulationResults(std::ostream& out, const simulation_results& results) {
  writeTag(out, kTag);
  writeInt32(out, kCurrentFileVersion);
  writeByte(out, results.totalEnergyMatrix ? 1 : 0);
  if (results.totalEnergyMatrix) results.totalEnergyMatrix->writeVoxels(out);
  writeByte(out, results.totalDiffusedEnergyMatrix ? 1 : 0);
  if (results.totalDiffusedEnergyMatrix) results.totalDiffusedEnergyMatrix->writeBlock(out);
  writeTag(out, kEndTag);
}

void readSimulationResults(std::istream& in, simulation_results& results, const simulation_options& options,
                           const quivex_sample&, const LegacySimulationResultsReader& legacyReader) {
  expectTag(in, kTagWidth, kTag);
  const int32_t version = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "simulation results: truncated version");
  // The legacy form returns on this path without any end tag being checked here.
  if (version == kLegacyVersion) {
    if (!legacyReader) throw quivex_error(ErrorFileVersion, "simulation results version 20031202");
    const quivex_error error = legacyReader(in);
    if (error.code != ErrorNone) throw error;
    return;
  }
  if (version < kOldestCurrentForm)
    throw quivex_error(ErrorFileVersion, "simulation results version " + std::to_string(version));
  // Both matrices are emptied before the flags are read, so a block that throws partway leaves no
  // matrix from before.
  results.resetEnergyMatrices();
  uint8_t flag = 0;
  readByte(in, flag);
  if (!in) throw quivex_error(ErrorInvalidStream, "simulation results: truncated energy matrix flag");
  // Only the byte 1 means present; any other value counts as absent. The grid is checked against
  // the stream before the matrix is allocated.
  if (flag == 1) {
    checkEnergyGridFits(in, options.distributions);
    results.totalEnergyMatrix.reset(new EnergyMatrix(options, 0.0, 0.0, 0.0));
    results.totalEnergyMatrix->readVoxels(in);
  }
  flag = 0;
  readByte(in, flag);
  if (!in) throw quivex_error(ErrorInvalidStream, "simulation results: truncated diffused matrix flag");
  if (flag == 1) {
    checkEnergyGridFits(in, options.distributions);
    results.totalDiffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(options, 0.0, 0.0, 0.0));
    results.totalDiffusedEnergyMatrix->readBlock(in);
  } else if (results.totalEnergyMatrix) {
    results.totalDiffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(options, 0.0, 0.0, 0.0));
  }
  expectTag(in, kTagWidth, kEndTag);
}
