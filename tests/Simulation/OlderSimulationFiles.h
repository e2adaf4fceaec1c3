#pragma once
// Simulation files in the layouts of older versions, written field by field from
// their tables: the program reads these layouts but never writes them.

#include <sstream>
#include <string>

#include "Options/simulation_options_rw.h"
#include "Results/RuntimeStateBlock.h"
#include "Simulation/ScanPointBlock.h"
#include "Simulation/SimulationFileTestSupport.h"
#include "Base/StreamUtils.h"
#include "support/BlockBuilder.h"

namespace oldfiles {

inline std::string sampleBlock(bool small = false) {
  quivex_sample sample;
  simfile::richSample(sample, small);
  std::ostringstream out;
  sample.write(out);
  return out.str();
}

inline std::string optionsBlock(const simulation_options& options) {
  std::ostringstream out;
  simulation_options_rw::write(options, out);
  return out.str();
}

inline std::string runState() {
  std::ostringstream out;
  writeRuntimeState(out, SimulationRunState{12.0, 640.0});
  return out.str();
}

// A current scan-point block of a point at p holding only its fields, relabelled
// with version; below 30104073 the block has no diffused-matrix flag.
inline std::string plainPointBlock(const ScanPosition& p, int32_t version, int32_t state = ScanPointDone) {
  scan_point point(p[0], p[1], p[2], nullptr);
  point.energy = 12.0;
  point.state = state;
  point.results.backscatteredCoefficient = 0.25;
  std::ostringstream out;
  writeScanPointBlock(out, point);
  std::string bytes = out.str();
  std::ostringstream versionBytes;
  writeInt32(versionBytes, version);
  bytes.replace(20, 4, versionBytes.str());
  // The energy, diffused and two angle flags are four zero bytes before the count.
  if (version < 30104073) bytes.erase(bytes.size() - 5, 1);
  return bytes;
}

// A 3010403 results block holding only coefficients and empty sub-blocks.
inline std::string legacyResults(double coefficient) {
  BlockBuilder b;
  b.tag("*SCANPTRESULTS%").i32(3010403).tag("*COEFF%%%%%%%%%");
  for (int i = 0; i < 5; ++i) b.f64(coefficient);
  b.i32(3).f64(0.5).i32(4).f64(10).f64(2).i32(0).i32(0);
  b.tag("*REGIONINTENS%%").i32(0);
  for (const char* tag : {"*DZMAX", "*DENR", "*DENT", "*DRSR"}) b.tag(tag).byte(0);
  b.tag("*DNCR").tag("*DEPOS").byte(0).tag("*DBANG").byte(0).byte(0);
  return b.bytes();
}

inline std::string depositTotalResults() {
  return BlockBuilder().tag("*SIMRESULTS%%%%").i32(20031202).tag("*DEPOSTOTAL%%%%").byte(0).bytes();
}

// Older than 30107002 (no simulation count, positions as whole blocks), with K = 2
// entries of two points each; tags adds the "Sim"/"scanPtCount"/"ScanPt" tags and
// the separate results block after each point that files before 30104060 carry.
inline std::string taggedEntriesFile(int32_t version, bool tags, const simulation_options& options,
                                     const ScanPosition& p0, const ScanPosition& p1, bool smallSample = false) {
  BlockBuilder b;
  b.tag("%SAVE_HEADER%").i32(version).i32(version).raw(sampleBlock(smallSample)).raw(optionsBlock(options));
  b.i32(2).raw(plainPointBlock(p0, version)).raw(plainPointBlock(p1, version));
  b.i32(2);
  for (int i = 0; i < 2; ++i) {
    if (tags) b.tag("Sim" + std::to_string(i));
    b.raw(runState()).raw(depositTotalResults());
    if (tags) b.tag("scanPtCount");
    b.i32(2);
    for (int j = 0; j < 2; ++j) {
      if (tags) b.tag("ScanPt" + std::to_string(j));
      b.raw(plainPointBlock(j ? p1 : p0, 30104059));
      if (tags) b.raw(legacyResults(0.5 + j));
    }
  }
  return b.bytes();
}

// A 3010205 scan point: "*SCANPTCONTENT%", stored z 12, a count of two trajectories
// of which the second is there only with withTraj1.
inline std::string trajectoriesOnlyPoint(double x, bool withTraj1) {
  BlockBuilder b;
  b.tag("*SCANPTRUNTIME%").i32(3010205).tag("*SCANPTCONTENT%");
  b.f64(x).f64(2).f64(12).f64(10).i32(99).f64(300).f64(150).i32(40).i32(ScanPointDone);
  b.raw(std::string("\x07\x00\x00\x00NbTraj\0", 11)).i32(2);
  electron_trajectory t;
  t.collisions.push_back(new trajectory_collision());
  std::ostringstream record;
  t.write(record);
  b.tag("Traj0").raw(record.str());
  if (withTraj1) b.tag("Traj1").raw(record.str());
  return b.bytes();
}

// "V3.1.3.4": no version field, one simulation, file-wide results before K, scan
// points in the trajectories-only form followed by 3010403 results.
inline std::string oldestFile(const simulation_options& options, bool withTraj1, bool smallSample = false) {
  BlockBuilder b;
  b.tag("V3.1.3.4").i32(3010205).raw(sampleBlock(smallSample)).raw(optionsBlock(options));
  b.i32(1).raw(trajectoriesOnlyPoint(5, true));
  b.raw(runState()).raw(depositTotalResults());
  b.i32(1).tag("Sim0").raw(runState()).raw(depositTotalResults()).tag("scanPtCount").i32(1).tag("ScanPt0");
  b.raw(trajectoriesOnlyPoint(6, withTraj1)).raw(legacyResults(0.75));
  return b.bytes();
}

}  // namespace oldfiles
