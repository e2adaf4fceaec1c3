#pragma once
// Fixtures of the results text export tests: a small in-memory simulation built by
// hand (two regions of copper, one object, scan points with chosen trajectories),
// the export as lines, its separator lines and tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <boost/any.hpp>
#include <csignal>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Displays/ResultsTextExport.h"
#include "Options/OptionsRuntime.h"
#include "Results/electron_trajectory.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/SampleObject.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

namespace rtexport {

inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }
inline const std::string kEquals = quoted(std::string(65, '='));
inline const std::string kDashes = quoted(std::string(65, '-'));
inline const std::string kHashes = quoted(std::string(66, '#'));
inline const std::string kBareEquals = std::string(65, '=');

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The nine words in record order: collisions, trajectories, scanPoint,
// elementsExtra, elements, regions, sampleObjects, reserved, collisionTypes.
inline TextExportOptions masks(const std::array<uint32_t, 9>& w) {
  TextExportOptions o;
  o.collisions = w[0];
  o.trajectories = w[1];
  o.scanPoint = w[2];
  o.elementsExtra = w[3];
  o.elements = w[4];
  o.regions = w[5];
  o.sampleObjects = w[6];
  o.reserved = w[7];
  o.collisionTypes = w[8];
  return o;
}

inline TextExportOptions noMasks() { return masks({0, 0, 0, 0, 0, 0, 0, 0, 0}); }

// The tab-separated cells of a line; a trailing tab ends in an empty cell.
inline std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> result;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) result.push_back(cell);
  if (!line.empty() && line.back() == '\t') result.push_back("");
  return result;
}

// The rows of the sample table titled title, between its bare '=' lines.
inline std::vector<std::string> tableRows(const std::vector<std::string>& lines, const std::string& title) {
  const auto start = std::find(lines.begin(), lines.end(), quoted(title));
  if (start == lines.end() || start + 1 == lines.end() || start[1] != kBareEquals) {
    ADD_FAILURE() << "no table " << title;
    return {};
  }
  const auto end = std::find(start + 2, lines.end(), kBareEquals);
  EXPECT_NE(end, lines.end()) << title;
  return std::vector<std::string>(start + 2, end);
}

inline ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

struct Hit {
  double x, y, z;
  double energy;
  int32_t type;
};

inline trajectory_collision& addCollision(electron_trajectory& trajectory, const Hit& hit,
                                          const Region_Info* region = nullptr) {
  auto* collision = new trajectory_collision();
  collision->x = hit.x;
  collision->y = hit.y;
  collision->z = hit.z;
  collision->energy = hit.energy;
  collision->type = static_cast<CollisionKind>(hit.type);
  collision->region = region;
  trajectory.collisions.push_back(collision);
  return *collision;
}

// A simulation kept in memory, its in-force sample: regions 1 "Inner" and 2 "Outer",
// both copper (so one element in two regions), and object "Block" at (1, 2, 3).
class FixtureSimulation {
 public:
  explicit FixtureSimulation(double beamEnergy = 20.0) : handle_(newSimulationHandle(nullptr, &plainCreator())) {
    simulation_data& record = handle_->data();
    record.beamEnergy = beamEnergy;
    quivex_sample& sample = record.inForceSample();
    for (int id : {1, 2}) {
      auto* region = new Region_Info();
      region->regionId = id;
      region->name = id == 1 ? "Inner" : "Outer";
      region->setComposition("Cu");
      sample.regions[id].reset(region);
    }
    auto* block = new SampleObject();
    block->name = "Block";
    block->translation = Vector3(1.0, 2.0, 3.0);
    sample.objects[0].reset(block);
  }

  simulation_& simulation() { return *handle_; }
  const Region_Info* copper() { return handle_->data().inForceSample().findRegion(1); }

  scan_point& addPoint(double x, double y, double z = 0.0) {
    auto* point = new scan_point(x, y, z, &handle_->data());
    handle_->addScanPoint(point);
    return *point;
  }

  electron_trajectory& addTrajectory(scan_point& point, int32_t flags, std::initializer_list<Hit> hits) {
    auto* trajectory = new electron_trajectory();
    trajectory->flags = flags;
    for (const Hit& hit : hits) addCollision(*trajectory, hit, copper());
    point.keptTrajectories.push_back(trajectory);
    return *trajectory;
  }

  std::string exportText(const TextExportOptions& options, int32_t keepMode = KeepDisplayedOnly) {
    OptionsRuntime runtime;
    runtime.keepTrajectoriesMode = keepMode;
    std::ostringstream out;
    const quivex_error result = exportResultsAsText(*handle_, options, out, runtime);
    if (result.code != ErrorNone) ADD_FAILURE() << "export returned " << result.code;
    return out.str();
  }

 private:
  std::unique_ptr<simulation_> handle_;
};

// The lines from the first '#' separator to the end.
inline std::vector<std::string> trajectoryBlock(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == kHashes) return std::vector<std::string>(lines.begin() + i, lines.end());
  return {};
}

}  // namespace rtexport
