// The scan-point blocks of the simulation files as the file reader meets them: the
// current block with its older variants, and the trajectories-only 3010205 content.

#include <istream>

#include "Options/simulation_options.h"
#include "Simulation/ScanPointBlock.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/scan_point.h"
#include "Base/StreamUtils.h"

namespace {

// Every scan-point block opens with this tag, read at kTagWidth before the block version.
constexpr const char* kRuntimeTag = "*SCANPTRUNTIME%";
constexpr const char* kContentTag = "*SCANPTCONTENT%";
// readScanPointContentLegacy reads only this block version; every other version goes to
// readScanPointBlock.
constexpr int32_t kContentVersion = 3010205;
// A trajectory record holds at least its version.
constexpr int64_t kShortestTrajectory = 4;

}  // namespace

// The order is tag, version, then content chosen by version. hasResults is set only when the
// content was read without a throw, though fields read before a failure may already have changed.
void quivex_simulator_rw::readScanPoint(std::istream& in, scan_point& point, const simulation_options& options,
                                        const quivex_sample& sample, const Region_Info* vacuum) {
  expectTag(in, kTagWidth, kRuntimeTag);
  const int32_t version = readInt32(in);
  // Checked before dispatching, so a truncated version never picks a reader.
  if (!in) throw quivex_error(ErrorInvalidStream, "scan point block: truncated version");
  if (version == kContentVersion) {
    // The legacy reader returns its failures instead of throwing; rethrowing them makes both paths
    // fail the same way for the caller.
    const quivex_error error = readScanPointContentLegacy(in, point, sample, options, vacuum);
    if (error.code != ErrorNone) throw error;
  } else {
    readScanPointResults(in, point, options, sample, vacuum, version);
  }
  point.hasResults = true;
}

void quivex_simulator_rw::readScanPointResults(std::istream& in, scan_point& point, const simulation_options& options,
                                               const quivex_sample& sample, const Region_Info* vacuum,
                                               int32_t version) {
  readScanPointBlock(in, version, point, options, sample, vacuum);
}

quivex_error quivex_simulator_rw::readScanPointContentLegacy(std::istream& in, scan_point& point,
                                                             const quivex_sample& sample,
                                                             const simulation_options& options,
                                                             const Region_Info* vacuum) {
  // Unlike readScanPoint, this reader reports failures as returned errors.
  if (!in.good()) return quivex_error(ErrorInvalidStream, "scan point content: the file ends before it");
  if (!readTag(in, kTagWidth, kContentTag)) return tagNotFound(kContentTag);

  // The fields follow in stored order; the values read at the unassigned reads are discarded only
  // to keep the stream aligned.
  point.position[0] = readDouble(in);
  point.position[1] = readDouble(in);
  // The stored z was the beam's z of that time; the loaded options decide it now.
  point.position[2] = options.microscope.advancedBeamSettings ? options.microscope.zPlanePosition : 0.0;
  readDouble(in);
  point.energy = readDouble(in);
  readInt32(in);
  point.depthExtent = readDouble(in);
  point.radialExtent = readDouble(in);
  point.electronsDone = readInt32(in);
  point.state = readInt32(in);
  // A stream failure persists, so this one check covers every read above.
  if (!in) return quivex_error(ErrorInvalidStream, "scan point content: truncated fields");

  // Holds the tag being sought, so that a missing-tag error can name it.
  std::string lookedFor = "NbTraj";
  try {
    expectTag(in, 0, lookedFor);
    const int32_t count = readInt32(in);
    if (!in) return quivex_error(ErrorInvalidStream, "scan point content: truncated trajectory count");
    // Guards the loop against a count larger than the stream can back, taking kShortestTrajectory
    // (4) bytes as the least a trajectory needs.
    checkCountFits(in, count, kShortestTrajectory, "kept trajectories");
    for (int32_t i = 0; i < count; ++i) {
      // For example, the third trajectory looks for "Traj2".
      lookedFor = "Traj" + std::to_string(i);
      expectTag(in, kTagWidth, lookedFor);
      // A failed trajectory is returned as it is; trajectories read before it stay on the point.
      const quivex_error error = readKeptTrajectory(in, point, sample, vacuum);
      if (error.code != ErrorNone) return error;
    }
  } catch (quivex_error& error) {
    // Only tag-not-found errors get the sought tag appended, giving a detail ending "In :Traj2";
    // others pass through unchanged.
    if (error.code != ErrorTagNotFound) throw;
    error.detail += " In :" + lookedFor;
    throw;
  }
  return quivex_error();
}
