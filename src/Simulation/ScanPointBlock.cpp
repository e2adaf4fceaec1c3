/*
 * Writes and reads the runtime block of one scan point: position, energy, extents and counts, the
 * coefficients, the ADF detector, region deposits, the optional graphs and energy matrices, and
 * the kept trajectories. These come in one fixed order that readScanPointBlock must follow field
 * by field. Each optional part is preceded by a flag byte, where 1 means present. The version the
 * caller passes decides whether fields added later are read. A stream that is cut short or damaged
 * throws quivex_error with ErrorInvalidStream.
 */
#include "Simulation/ScanPointBlock.h"

#include <istream>
#include <memory>
#include <ostream>

#include "Options/simulation_options.h"
#include "Simulation/scan_point.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

namespace {

constexpr const char* kTag = "*SCANPTRUNTIME%";
// The older layout, which this reader turns away.
constexpr int32_t kLegacyVersion = 3010205;
// From this version on, the diffused matrix has its own flag byte and data.
constexpr int32_t kDiffusedFlagVersion = 30104073;
// From this version on, deposit records carry the energy per electron.
constexpr int32_t kPerElectronVersion = 30105022;
// Smallest deposit record: version, energy, id.
constexpr int64_t kShortestDeposit = 16;

// A flag byte, followed by the graph's own block only when there is a graph.
void writeGraph(std::ostream& out, const ClonePtr<GraphData>& graph) {
  writeByte(out, graph ? 1 : 0);
  if (graph) graph->writeBlock(out);
}

void readGraph(std::istream& in, ClonePtr<GraphData>& graph) {
  uint8_t flag = 0;
  readByte(in, flag);
  if (!in) throw quivex_error(ErrorInvalidStream, "scan point block: truncated graph flag");
  // Any flag byte other than 1 leaves the point with no graph.
  if (flag == 1)
    graph.reset(new GraphData(in));
  else
    graph.reset();
}

uint8_t readFlag(std::istream& in, const char* what) {
  uint8_t flag = 0;
  readByte(in, flag);
  if (!in) throw quivex_error(ErrorInvalidStream, std::string("scan point block: truncated ") + what);
  return flag;
}

}  // namespace

void writeRegionDeposit(std::ostream& out, const RegionDeposit& deposit) {
  // Each record carries the file version it was written with, by which its reader knows whether
  // the per-electron energy follows.
  writeInt32(out, kCurrentFileVersion);
  writeDouble(out, deposit.energy);
  writeInt32(out, deposit.regionId);
  writeDouble(out, deposit.energyPerElectron);
}

void readRegionDeposit(std::istream& in, RegionDeposit& deposit) {
  const int32_t version = readInt32(in);
  deposit.energy = readDouble(in);
  deposit.regionId = readInt32(in);
  // Older records lack this field and get 0.
  deposit.energyPerElectron = version >= kPerElectronVersion ? readDouble(in) : 0.0;
  // One check after all the reads: a short read anywhere leaves the stream failed, and the record
  // is refused.
  if (!in) throw quivex_error(ErrorInvalidStream, "region deposit record cut short");
}

void writeScanPointBlock(std::ostream& out, const scan_point& point) {
  const scan_point_results& r = point.results;
  writeTag(out, kTag);
  writeInt32(out, kCurrentFileVersion);
  // Three coordinates, in the same order readScanPointBlock reads them back.
  for (double c : point.position) writeDouble(out, c);
  writeDouble(out, point.energy);
  writeDouble(out, point.depthExtent);
  writeDouble(out, point.radialExtent);
  writeInt32(out, point.electronsDone);
  writeInt32(out, point.state);
  writeDouble(out, r.backscatteredCoefficient);
  writeDouble(out, r.backscatteredCoefficientWithSensor);
  writeDouble(out, r.secondaryYield);
  writeDouble(out, r.transmittedCoefficient);
  writeDouble(out, r.detectedTransmittedCoefficient);
  writeInt32(out, r.backscatteredCount);
  writeDouble(out, r.sensorSignal);
  writeInt32(out, r.secondaryCount);
  writeADFBlock(out, r.adfDetector);
  // The count, then one record per entry. The reader takes each region id from its record, not
  // from the map key.
  writeInt32(out, static_cast<int32_t>(r.regionDeposits.size()));
  for (const auto& entry : r.regionDeposits) writeRegionDeposit(out, entry.second);
  writeGraph(out, r.zMax);
  writeGraph(out, r.zMaxBackscattered);
  writeGraph(out, r.backscatteredEnergy);
  writeGraph(out, r.transmittedEnergy);
  writeGraph(out, r.surfaceRadius);
  writeGraph(out, r.surfaceRadiusEnergy);
  // maxEnergyDensity is written only together with the matrix, and read back only with it.
  writeByte(out, r.energyMatrix ? 1 : 0);
  if (r.energyMatrix) {
    writeDouble(out, r.maxEnergyDensity);
    r.energyMatrix->writeVoxels(out);
  }
  writeByte(out, r.diffusedEnergyMatrix ? 1 : 0);
  if (r.diffusedEnergyMatrix) r.diffusedEnergyMatrix->writeBlock(out);
  writeGraph(out, r.backscatteredAngle);
  writeGraph(out, r.detectedBackscatteredAngle);
  writeInt32(out, static_cast<int32_t>(point.keptTrajectories.size()));
  // Each trajectory writes its own record, which readKeptTrajectory reads back one by one.
  for (const electron_trajectory* trajectory : point.keptTrajectories) trajectory->write(out);
}

void readScanPointBlock(std::istream& in, int32_t version, scan_point& point, const simulation_options& options,
                        const quivex_sample& sample, const Region_Info* vacuum) {
  // That layout differs from this one, so it is refused with ErrorFileVersion rather than read in
  // the wrong order.
  if (version == kLegacyVersion)
    throw quivex_error(ErrorFileVersion, "scan point block 3010205 is read by the older-form reader");
  scan_point_results& r = point.results;
  // Cleared first; the fields below are then filled in the order writeScanPointBlock wrote them.
  r.clear();
  for (double& c : point.position) c = readDouble(in);
  point.energy = readDouble(in);
  point.depthExtent = readDouble(in);
  point.radialExtent = readDouble(in);
  point.electronsDone = readInt32(in);
  point.state = readInt32(in);
  r.backscatteredCoefficient = readDouble(in);
  r.backscatteredCoefficientWithSensor = readDouble(in);
  r.secondaryYield = readDouble(in);
  r.transmittedCoefficient = readDouble(in);
  r.detectedTransmittedCoefficient = readDouble(in);
  r.backscatteredCount = readInt32(in);
  r.sensorSignal = readDouble(in);
  r.secondaryCount = readInt32(in);
  // One check covers all the plain fields above, since reads after a failure leave the stream
  // failed.
  if (!in) throw quivex_error(ErrorInvalidStream, "scan point block: truncated fields");
  readADFBlock(in, options.adf, r.adfDetector);

  const int32_t deposits = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "scan point block: truncated deposit count");
  // The count is checked against what is left of the stream, at the smallest record size, before
  // the loop runs on it.
  checkCountFits(in, deposits, kShortestDeposit, "region deposits");
  r.regionDeposits.clear();
  for (int32_t d = 0; d < deposits; ++d) {
    RegionDeposit deposit;
    readRegionDeposit(in, deposit);
    r.regionDeposits.emplace(deposit.regionId, deposit);  // a repeated id is dropped
  }

  readGraph(in, r.zMax);
  readGraph(in, r.zMaxBackscattered);
  readGraph(in, r.backscatteredEnergy);
  readGraph(in, r.transmittedEnergy);
  readGraph(in, r.surfaceRadius);
  readGraph(in, r.surfaceRadiusEnergy);

  const double* p = point.position;
  // The maximum density comes first, then the grid size from the options is checked against the
  // stream, and only then is the matrix built around the point's position and its voxels read.
  if (readFlag(in, "energy matrix flag") == 1) {
    r.maxEnergyDensity = readDouble(in);
    checkEnergyGridFits(in, options.distributions);
    r.energyMatrix.reset(new EnergyMatrix(options, p[0], p[1], p[2]));
    r.energyMatrix->readVoxels(in);
  }
  bool diffusedRead = false;
  // Before the diffused-flag version there is no flag byte; the && keeps it from being read.
  if (version >= kDiffusedFlagVersion && readFlag(in, "diffused matrix flag") == 1) {
    checkEnergyGridFits(in, options.distributions);
    r.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(options, p[0], p[1], p[2]));
    r.diffusedEnergyMatrix->readBlock(in);
    diffusedRead = true;
  }
  // An energy matrix never comes without a diffused matrix: when none was read, an empty one is
  // built on the same grid.
  if (!diffusedRead && r.energyMatrix)
    r.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(options, p[0], p[1], p[2]));

  readGraph(in, r.backscatteredAngle);
  readGraph(in, r.detectedBackscatteredAngle);

  const int32_t trajectories = readInt32(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "scan point block: truncated trajectory count");
  // Every trajectory record holds at least its version.
  checkCountFits(in, trajectories, 4, "kept trajectories");
  // The trajectories the point held before go first; those read below are appended.
  point.deleteKeptTrajectories();
  for (int32_t t = 0; t < trajectories; ++t) {
    // The rest of the block cannot be found past a record that was not read.
    const quivex_error error = readKeptTrajectory(in, point, sample, vacuum);
    // The record's own error is thrown as it is, and the rest of the block stays unread.
    if (error.code != ErrorNone) throw error;
  }
}

quivex_error readKeptTrajectory(std::istream& in, scan_point& point, const quivex_sample& sample,
                                const Region_Info* vacuum) {
  // Owned by the unique_ptr until it is kept, so a read that fails or throws deletes it.
  auto trajectory = std::make_unique<electron_trajectory>();
  const quivex_error error = trajectory->read(in, &sample, vacuum);
  if (error.code != ErrorNone) return error;
  // The point's list holds raw pointers. Ownership is released only after push_back succeeds, so a
  // throwing push_back still deletes the trajectory.
  point.keptTrajectories.push_back(trajectory.get());
  trajectory.release();
  return error;
}
