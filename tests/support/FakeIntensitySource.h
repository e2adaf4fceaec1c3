#pragma once
// A simulation as the intensity graphs see it: scan points held in memory in the
// order they were added, over a one-box sample, counting swap holds and releases.

#include <memory>
#include <vector>

#include "Simulation/IntensityScanSource.h"
#include "Simulation/scan_point.h"
#include "support/ScanPointTestSupport.h"

class FakeIntensitySource : public IntensityScanSource {
 public:
  FakeIntensitySource()
      : owner(sptest::cartesianGrid(1, 1, 1, 1.0, {0, 0, 0}),
              sptest::boxSample({sptest::Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}})) {}

  scan_point& addPoint(double x, double y, double z) {
    points.push_back(std::make_unique<scan_point>(x, y, z, &owner));
    return *points.back();
  }

  const simulation_options& inForceOptions() const override { return owner.options; }
  std::vector<scan_point*> scanPoints() override {
    std::vector<scan_point*> list;
    for (auto& p : points) list.push_back(p.get());
    return list;
  }
  bool hasSwapManager() const override { return swapManager; }
  void holdForWriting(scan_point&) override { ++holds; }
  void postRelease(scan_point&) override { ++releases; }

  sptest::TestOwner owner;
  std::vector<std::unique_ptr<scan_point>> points;
  bool swapManager = false;
  int holds = 0;
  int releases = 0;
};
