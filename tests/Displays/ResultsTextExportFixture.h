#pragma once
// Fixtures of the results text export tests: a small in-memory simulation built by
// hand (two regions of copper, one object, scan points with chosen trajectories),
// the export as lines, its separator lines, and a lowered file-size limit that
// makes writes fail.

#include <sys/resource.h>

#include <csignal>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "Displays/ResultsTextExport.h"
#include "Options/OptionsRuntime.h"
#include "Results/electron_trajectory.h"
#include "Sample/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/SampleObject.h"
#include "Simulation/ThreadableItem.h"
#include "Simulation/ThreadableItemInterfaceCreator.h"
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

inline TextExportOptions noMasks() {
  TextExportOptions options;
  options.collisions = options.trajectories = options.scanPoint = options.elementsExtra = options.elements =
      options.regions = options.sampleObjects = options.reserved = options.collisionTypes = 0;
  return options;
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

// A simulation kept in memory, its in-force sample: regions 1 "Inner" and 2 "Outer",
// both copper (so one element in two regions), and object "Block" at (1, 2, 3).
class FixtureSimulation {
 public:
  explicit FixtureSimulation(double beamEnergy = 20.0)
      : handle_(newSimulationHandle(nullptr, &plainCreator())) {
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
    for (const Hit& hit : hits) {
      auto* collision = new trajectory_collision();
      collision->x = hit.x;
      collision->y = hit.y;
      collision->z = hit.z;
      collision->energy = hit.energy;
      collision->type = hit.type;
      collision->region = copper();
      trajectory->collisions.push_back(collision);
    }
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

// Lowers the process's file-size limit; writes past it fail instead of killing it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace rtexport
