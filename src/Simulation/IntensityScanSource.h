#pragma once
// What an intensity profile needs of a simulation: its in-force options, its scan
// points in collection order, and (where the build has one) its swap manager, to
// hold a point in memory while a value of it is brought up to date.

#include <vector>

class scan_point;
class simulation_options;

class IntensityScanSource {
 public:
  virtual ~IntensityScanSource() = default;
  virtual const simulation_options& inForceOptions() const = 0;
  virtual std::vector<scan_point*> scanPoints() = 0;
  // False in builds that keep every point in memory.
  virtual bool hasSwapManager() const = 0;
  // A swap-in request that waits until the point is in memory for writing.
  virtual void holdForWriting(scan_point& point) = 0;
  // Posts the point's release without waiting.
  virtual void postRelease(scan_point& point) = 0;
};
