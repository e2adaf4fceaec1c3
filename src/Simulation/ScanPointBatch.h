#pragma once
// New scan points on their way into a simulation, handed over (addScanPoints) a batch
// at a time: the points of a large file or scan then wait for the swap manager once per
// batch, not once per point. A batch holds at most kMaxBytes of contents, which the
// swap manager does not count before they are handed over.

#include <cstdint>
#include <memory>
#include <vector>

class scan_point;
class simulation_;

class ScanPointBatch {
 public:
  static constexpr int64_t kMaxBytes = int64_t{4} << 20;

  explicit ScanPointBatch(simulation_& simulation);
  // Points still held (the reading broke off) are deleted, not handed over.
  ~ScanPointBatch();
  ScanPointBatch(const ScanPointBatch&) = delete;
  ScanPointBatch& operator=(const ScanPointBatch&) = delete;

  // Hands the batch over once it holds kMaxBytes.
  void add(std::unique_ptr<scan_point> point);
  // Hands over what it holds.
  void handOver();

 private:
  simulation_& target_;
  std::vector<std::unique_ptr<scan_point>> points_;
  int64_t bytes_ = 0;
};
