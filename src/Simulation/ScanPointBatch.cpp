/*
 * Collects new scan points and hands them to the simulation in a single addScanPoints call, either
 * once their memory sizes reach kMaxBytes or when handOver is called.
 */
#include "Simulation/ScanPointBatch.h"

#include <utility>

#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

ScanPointBatch::ScanPointBatch(simulation_& simulation) : target_(simulation) {}

ScanPointBatch::~ScanPointBatch() = default;

void ScanPointBatch::add(std::unique_ptr<scan_point> point) {
  bytes_ += point->memorySize();
  points_.push_back(std::move(point));
  if (bytes_ >= kMaxBytes) handOver();
}

void ScanPointBatch::handOver() {
  std::vector<std::unique_ptr<scan_point>> points;
  // Swapped out first, so the batch is already empty and its count at 0 when addScanPoints takes
  // the points.
  points.swap(points_);
  bytes_ = 0;
  if (!points.empty()) target_.addScanPoints(std::move(points));
}
