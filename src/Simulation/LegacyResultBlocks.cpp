/*
 * Reads scan point results and the total deposit matrix from older file forms.
 * readLegacyScanPointResults checks the results tag, reads a version and dispatches to one of
 * three forms, each running readForm through runForm, which clears the results first and returns a
 * missing sub-block tag or a quivex_error as an error. The forms differ in the detector block's
 * layout and in whether distribution graphs are stored whole or as bare bins over ranges rebuilt
 * from the options, so for the bare-bin forms the options decide which bytes are read. Whatever
 * was read before a failure stays in the results.
 */
#include "Simulation/LegacyResultBlocks.h"

#include <cmath>
#include <istream>

#include "Options/simulation_options.h"
#include "Simulation/ScanPointBlock.h"
#include "Results/simulation_results.h"
#include "Simulation/scan_point.h"
#include "Base/StreamUtils.h"

namespace {

constexpr const char* kResultsTag = "*SCANPTRESULTS%";
constexpr const char* kDepositTotalTag = "*DEPOSTOTAL%%%%";
constexpr int32_t kForm3010202 = 3010202;
constexpr int32_t kForm3010309 = 3010309;
constexpr int32_t kForm3010403 = 3010403;
// Smallest region deposit record: version, energy, id.
constexpr int64_t kShortestDeposit = 16;

// Thrown out of a form when a sub-block tag is missing; what was read stays.
struct MissingSubBlock {
  std::string tag;
};

void requireTag(std::istream& in, const char* tag) {
  // Throwing stops readForm at the first missing tag; runForm turns it into tagNotFound with that
  // tag.
  if (!readTag(in, kTagWidth, tag)) throw MissingSubBlock{tag};
}

void requireGood(std::istream& in, const char* what) {
  // Checked after a group of reads, so any failed read in the group is reported under this one
  // name.
  if (!in) throw quivex_error(ErrorInvalidStream, std::string("older scan point results: truncated ") + what);
}

bool readFlagIsOne(std::istream& in, const char* what) {
  uint8_t flag = 0;
  readByte(in, flag);
  requireGood(in, what);
  // Any byte other than 1, including 0, means the block is absent.
  return flag == 1;
}

const char* const kHits = "Hits (Normalized)";

// A distribution graph of the oldest forms: bin count and log flag from the
// options, range fixed by the form. A log axis cannot start at 0, so it starts
// at 1 there, as the distribution ranges do.
ClonePtr<GraphData> rebuiltGraph(std::istream& in, const DistributionRange& range, double maximum, const char* title,
                                 const char* xLabel, const char* yLabel) {
  // A zero or negative division count gives a graph with no bins, for which readBins reads
  // nothing.
  const int32_t bins = range.divisions > 0 ? range.divisions : 0;
  // The values follow at once: a bin count the stream cannot hold is a damaged file
  // (or options that do not match it), not a reason to allocate.
  checkCountFits(in, bins, 8, "older distribution bins");
  const double minimum = range.logarithmic ? 1.0 : 0.0;
  // The axis runs from the minimum to the caller's maximum; example: a log range with maximum 30
  // spans 1 to 30.
  return ClonePtr<GraphData>(
      new GraphData(static_cast<unsigned>(bins), range.logarithmic, 0, title, xLabel, yLabel, minimum, maximum));
}

void readBins(std::istream& in, GraphData& graph) {
  // Reads exactly as many doubles as the graph has bins; a failure is reported once after all of
  // them.
  for (unsigned i = 0; i < graph.size(); ++i) graph.at(i) = readDouble(in);
  requireGood(in, "distribution bins");
}

ClonePtr<GraphData> storedGraph(std::istream& in) { return ClonePtr<GraphData>(new GraphData(in)); }

// A and B select the two older detector readers of this file, Current the present readADFBlock.
enum class DetectorForm { A, Current, B };

// The sub-blocks common to the three forms; `stored` says whether the graphs are
// whole blocks (3010403) or bare bins rebuilt over fixed ranges.
void readForm(const scan_point& point, scan_point_results& r, const simulation_options& options, std::istream& in,
              DetectorForm detectorForm, bool stored, double zMaxScale) {
  const OptionsDistributions& d = options.distributions;
  const double* p = point.position;

  requireTag(in, "*COEFF%%%%%%%%%");
  r.backscatteredCoefficient = readDouble(in);
  r.backscatteredCoefficientWithSensor = readDouble(in);
  r.secondaryYield = readDouble(in);
  r.transmittedCoefficient = readDouble(in);
  r.detectedTransmittedCoefficient = readDouble(in);
  // Counts are stored as int32 between doubles, so this order is the file's layout.
  r.backscatteredCount = readInt32(in);
  r.sensorSignal = readDouble(in);
  r.secondaryCount = readInt32(in);
  requireGood(in, "coefficients");
  switch (detectorForm) {
    case DetectorForm::A:
      readLegacyADFBlockA(options.adf, r.adfDetector, in);
      break;
    case DetectorForm::Current:
      readADFBlock(in, options.adf, r.adfDetector);
      break;
    case DetectorForm::B:
      readLegacyADFBlockB(options.adf, r.adfDetector, in);
      break;
  }

  requireTag(in, "*REGIONINTENS%%");
  const int32_t deposits = readInt32(in);
  requireGood(in, "deposit count");
  // Each deposit takes at least kShortestDeposit bytes, so a count the rest of the stream cannot
  // hold is refused before the loop.
  checkCountFits(in, deposits, kShortestDeposit, "region deposits");
  for (int32_t i = 0; i < deposits; ++i) {
    RegionDeposit deposit;
    readRegionDeposit(in, deposit);
    // emplace keeps the first deposit for a region id; a later one with the same id is dropped.
    r.regionDeposits.emplace(deposit.regionId, deposit);
  }

  requireTag(in, "*DZMAX%%%%%%%%%");
  // The stored form always reads the flag; the others read it only when the option is enabled, so
  // for them the options decide the stream layout.
  if (stored) {
    if (readFlagIsOne(in, "maximum depth flag")) {
      r.zMax = storedGraph(in);
      r.zMaxBackscattered = storedGraph(in);
    }
  } else if (d.maximumDepth.enabled && readFlagIsOne(in, "maximum depth flag")) {
    // Example: depth extent 250 nm with the scale 4 of the middle form gives a range ending at
    // 1000 nm; the other forms use scale 1.
    const double maximum = zMaxScale * point.depthExtent;
    r.zMax = rebuiltGraph(in, d.maximumDepth, maximum, "Z Max", "Depth (nm)", kHits);
    r.zMaxBackscattered = rebuiltGraph(in, d.maximumDepth, maximum, "Z Max", "Depth (nm)", kHits);
    // The bins of the first graph come in full before those of the second.
    readBins(in, *r.zMax);
    readBins(in, *r.zMaxBackscattered);
  }

  requireTag(in, "*DENR%%%%%%%%%%");
  if (stored) {
    if (readFlagIsOne(in, "backscattered energy flag")) r.backscatteredEnergy = storedGraph(in);
  } else if (d.backscatteredEnergy.enabled && readFlagIsOne(in, "backscattered energy flag")) {
    // The energy range ends at the point's energy.
    r.backscatteredEnergy =
        rebuiltGraph(in, d.backscatteredEnergy, point.energy, "Backscattered Energy", "Energy (KeV)", kHits);
    readBins(in, *r.backscatteredEnergy);
  }

  requireTag(in, "*DENT%%%%%%%%%%");
  if (stored) {
    if (readFlagIsOne(in, "transmitted energy flag")) r.transmittedEnergy = storedGraph(in);
  } else if (d.transmittedEnergy.enabled && readFlagIsOne(in, "transmitted energy flag")) {
    r.transmittedEnergy =
        rebuiltGraph(in, d.transmittedEnergy, point.energy, "Transmitted Energy", "Energy (KeV)", kHits);
    readBins(in, *r.transmittedEnergy);
  }

  requireTag(in, "*DRSR%%%%%%%%%%");
  if (stored) {
    if (readFlagIsOne(in, "surface radius flag")) {
      r.surfaceRadius = storedGraph(in);
      r.surfaceRadiusEnergy = storedGraph(in);
    }
  } else if (d.backscatteredRadius.enabled && readFlagIsOne(in, "surface radius flag")) {
    // The radius range ends at six times the point's depth extent.
    const double maximum = 6.0 * point.depthExtent;
    r.surfaceRadius = rebuiltGraph(in, d.backscatteredRadius, maximum, "Surface Radius of BE", "Radius (nm)",
                                   "Hits (Normalized) / nm\xC2\xB2");
    r.surfaceRadiusEnergy = rebuiltGraph(in, d.backscatteredRadius, maximum, "Energy of Surface Radius of BE",
                                         "Radius (nm)", "KeV / nm\xC2\xB2");
    readBins(in, *r.surfaceRadius);
    readBins(in, *r.surfaceRadiusEnergy);
  }

  // Only the tag is checked; nothing is read after it in any of the three forms.
  requireTag(in, "*DNCR%%%%%%%%%%");

  requireTag(in, "*DEPOS%%%%%%%%%");
  // The stored form reads the flag whatever the options say; the others only when energy by
  // position is enabled.
  if ((stored || d.energyByPositionEnabled) && readFlagIsOne(in, "energy matrix flag")) {
    r.maxEnergyDensity = readDouble(in);
    requireGood(in, "maximum energy density");
    // The grid check runs before the two matrices are allocated; both are placed at the point's
    // position, and only the energy matrix is filled from the stream.
    checkEnergyGridFits(in, options.distributions);
    r.energyMatrix.reset(new EnergyMatrix(options, p[0], p[1], p[2]));
    r.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(options, p[0], p[1], p[2]));
    r.energyMatrix->readVoxels(in);
  }

  requireTag(in, "*DBANG%%%%%%%%%");
  if (stored) {
    if (readFlagIsOne(in, "backscattered angle flag")) r.backscatteredAngle = storedGraph(in);
    if (readFlagIsOne(in, "detected angle flag")) r.detectedBackscatteredAngle = storedGraph(in);
  } else if (d.backscatteredAngle.enabled && readFlagIsOne(in, "backscattered angle flag")) {
    r.backscatteredAngle =
        rebuiltGraph(in, d.backscatteredAngle, 90.0, "Backscattered Angle", "Angle (degree)", kHits);
    readBins(in, *r.backscatteredAngle);
    // The detected angle graph follows only when the options use the sensor.
    if (options.advBackSet.useSensor) {
      r.detectedBackscatteredAngle = rebuiltGraph(in, d.backscatteredAngle, 90.0, "Detected Backscattered Angle",
                                                  "Angle (degree)", kHits);
      readBins(in, *r.detectedBackscatteredAngle);
    }
  }
}

quivex_error runForm(const scan_point& point, scan_point_results& results, const simulation_options& options,
                     std::istream& in, DetectorForm detectorForm, bool stored, double zMaxScale) {
  // Cleared first, so a read never mixes with results of an earlier call.
  results.clear();
  if (!in.good()) return quivex_error(ErrorInvalidStream, "older scan point results: the file ends before them");
  try {
    readForm(point, results, options, in, detectorForm, stored, zMaxScale);
  } catch (const MissingSubBlock& missing) {
    return tagNotFound(missing.tag);
  } catch (const quivex_error& error) {
    // Exceptions of other types are not caught here and reach the caller.
    return error;
  }
  return quivex_error();
}

// A count stored as a double: only a finite value in the int32 range means one.
int32_t truncatedCount(double value) {
  // Only values strictly between -2147483649 and 2147483648 truncate toward zero into int32:
  // 2147483647.9 gives 2147483647 and -2147483648.5 gives -2147483648; NaN, infinities and
  // anything beyond throw.
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0)
    throw quivex_error(ErrorInvalidStream, "older detector block: count is not a number of electrons");
  return static_cast<int32_t>(value);
}

void readKeptAngles(std::istream& in, ADFDetector& detector) {
  const int32_t n = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "older detector block: truncated angle count");
  checkCountFits(in, n, 8, "detector angles");
  // Angles are appended to any already kept, with room reserved for all n at once.
  detector.keptAngles.reserve(detector.keptAngles.size() + static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) detector.keptAngles.push_back(readDouble(in));
  if (!in) throw quivex_error(ErrorInvalidStream, "older detector block: truncated angles");
}

// The older detector blocks keep the histogram the options size (form A stores
// none, form B may store none). Options of a damaged file may ask for any size:
// beyond this many bins (64 MB) they are taken as damaged.
constexpr int32_t kLargestOlderHistogram = 1 << 24;

void resetAndSize(const OptionsADFSet& options, ADFDetector& detector) {
  detector.resetAll();
  // 1 << 24 is 16777216 bins; a larger size from the options throws before sizeHistogram
  // allocates.
  if (options.maxKeptAngles > kLargestOlderHistogram)
    throw quivex_error(ErrorInvalidStream, "older detector block: histogram size " +
                                               std::to_string(options.maxKeptAngles) + " from the options");
  detector.sizeHistogram(options);
}

}  // namespace

void readLegacyADFBlockA(const OptionsADFSet& options, ADFDetector& detector, std::istream& in) {
  resetAndSize(options, detector);
  // Form A stores both counts as int32 and no histogram, so the histogram keeps the size the
  // options gave it.
  detector.transmittedCount = readInt32(in);
  detector.detectedCount = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "older detector block: truncated counts");
  readKeptAngles(in, detector);
}

void readLegacyADFBlockB(const OptionsADFSet& options, ADFDetector& detector, std::istream& in) {
  resetAndSize(options, detector);
  const double transmitted = readDouble(in);
  const double detected = readDouble(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "older detector block: truncated counts");
  // Both doubles are read and the stream checked before either is converted, so a truncated file
  // is reported as such before truncatedCount judges the values.
  detector.transmittedCount = truncatedCount(transmitted);
  detector.detectedCount = truncatedCount(detected);
  readKeptAngles(in, detector);
  const int32_t m = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "older detector block: truncated histogram size");
  checkCountFits(in, m, 4, "detector histogram");
  // A stored size of 0 keeps the histogram as sized from the options; any other size replaces it
  // with the stored counts.
  if (m != 0) {
    detector.histogram.assign(static_cast<size_t>(m), 0);
    for (int32_t& count : detector.histogram) count = readInt32(in);
    if (!in) throw quivex_error(ErrorInvalidStream, "older detector block: truncated histogram");
  }
}

quivex_error readLegacyResults3010202(const scan_point& point, scan_point_results& results,
                                      const simulation_options& options, std::istream& in) {
  return runForm(point, results, options, in, DetectorForm::A, false, 1.0);
}

quivex_error readLegacyResults3010309(const scan_point& point, scan_point_results& results,
                                      const simulation_options& options, std::istream& in) {
  return runForm(point, results, options, in, DetectorForm::Current, false, 4.0);
}

quivex_error readLegacyResults3010403(const scan_point& point, scan_point_results& results,
                                      const simulation_options& options, std::istream& in) {
  return runForm(point, results, options, in, DetectorForm::B, true, 1.0);
}

quivex_error readLegacyScanPointResults(const scan_point& point, std::istream& in, scan_point_results& results,
                                        const simulation_options& options) {
  // This check and the tag and version checks return before the results are cleared; only the
  // forms clear them.
  if (!in.good()) return quivex_error(ErrorInvalidStream, "older scan point results: the file ends before them");
  if (!readTag(in, kTagWidth, kResultsTag)) return tagNotFound(kResultsTag);
  const int32_t version = readInt32(in);
  if (!in) return quivex_error(ErrorInvalidStream, "older scan point results: truncated version");
  switch (version) {
    case kForm3010202:
      return readLegacyResults3010202(point, results, options, in);
    case kForm3010309:
      return readLegacyResults3010309(point, results, options, in);
    case kForm3010403:
      return readLegacyResults3010403(point, results, options, in);
    default:
      // An unknown version is reported with its number and leaves the results untouched.
      return quivex_error(ErrorFileVersion, "older scan point results version " + std::to_string(version));
  }
}

quivex_error readDepositTotal(std::istream& in, simulation_results& results, const simulation_options& options) {
  // Reset first, so every return, failed or not, starts from no total matrix.
  results.resetEnergyMatrices();
  if (!in.good()) return quivex_error(ErrorInvalidStream, "deposit total: the file ends before it");
  if (!readTag(in, kTagWidth, kDepositTotalTag)) return tagNotFound(kDepositTotalTag);
  uint8_t flag = 0;
  readByte(in, flag);
  if (!in) return quivex_error(ErrorInvalidStream, "deposit total: truncated flag");
  // The flag is always read; the matrix is read only when energy by position is enabled and the
  // flag is 1, placed at the grid centre from the options.
  if (options.distributions.energyByPositionEnabled && flag == 1) {
    const double* c = options.distributions.gridCentre;
    try {
      checkEnergyGridFits(in, options.distributions);
      results.totalEnergyMatrix.reset(new EnergyMatrix(options, c[0], c[1], c[2]));
      results.totalEnergyMatrix->readVoxels(in);
    } catch (const quivex_error& error) {
      // Only a quivex_error becomes the return value; one thrown after allocation leaves the
      // matrix allocated and partly read.
      return error;
    }
  }
  return quivex_error();
}
