#pragma once
// The path of one electron: the points where something happened to it, how it
// ended, its last direction and its generation, with their binary records.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "Base/quivex_error.h"

class Region_Info;
class quivex_sample;

enum TrajectoryFlags : int32_t {
  TrajectoryBackscattered = 0x1,
  TrajectoryTransmitted = 0x2,
  TrajectoryDetected = 0x4,
  TrajectorySecondary = 0x8,
  TrajectoryInsideBox = 0x10,
  TrajectoryDisplayed = 0x100,
};

// What ended the step at a point; records store the number. Values outside these
// four are kept as read (a record may hold any).
enum class CollisionKind : int32_t {
  Atom = 0,            // an elastic event
  RegionBoundary = 1,  // a region's triangle crossed
  NodeBoundary = 2,    // an oct-tree cell's face crossed
  Recalc = 3,          // any other end of a step
};

struct trajectory_collision {
  // Bytes of one collision in a trajectory record.
  static constexpr int64_t kRecordSize = 48;

  double x = 0, y = 0, z = 0;  // nm; z grows into the sample
  double energy = 0;           // keV
  // Region the electron is in from this point on; not owned. Outside every region,
  // the long-lived vacuum record ("VAC", id -1).
  const Region_Info* region = nullptr;
  CollisionKind type = CollisionKind::Recalc;
  double segmentLength = 0;  // nm, the step that starts here

  // The point's record, kRecordSize bytes stored at `at`, for its trajectory to write
  // in one block; returns the byte after it.
  char* store(char* at) const;
  // Region ids resolve through the sample; -1 and unknown ids give the vacuum record.
  quivex_error read(std::istream& in, const quivex_sample* sample, const Region_Info* vacuum);

  // Points are made one per step and dropped by the hundred with their electron:
  // each thread keeps the blocks it frees (up to a bound) for its next points
  // instead of going back to the heap. A block may be freed on any thread.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  // Deletes the n points (nulls skipped) as delete would, in one pass.
  static void deleteAll(trajectory_collision* const* points, std::size_t n) noexcept;
};

struct electron_trajectory {
  // Bytes a kept trajectory counts for in a scan point's memory estimate.
  static constexpr int64_t kMemorySize = 56;

  electron_trajectory() = default;
  ~electron_trajectory() { clearCollisions(); }
  electron_trajectory(const electron_trajectory& other);
  electron_trajectory& operator=(const electron_trajectory& other);
  electron_trajectory(electron_trajectory&& other) noexcept;
  electron_trajectory& operator=(electron_trajectory&& other) noexcept;

  std::vector<trajectory_collision*> collisions;  // owned, in path order
  int32_t flags = 0;
  double u = 0, v = 0, w = 0;  // direction cosines at the end
  int32_t order = 1;           // 1 for a primary, parent's + 1 for a secondary

  void clearCollisions();
  void write(std::ostream& out) const;
  // Error 9 for a record older than 3010205 (nothing read past its version), 0
  // otherwise; a missing "NbElec" tag throws {11}; a collision count that cannot
  // fit in the rest of the stream throws {10}.
  quivex_error read(std::istream& in, const quivex_sample* sample, const Region_Info* vacuum);
};

// Largest z among the points whose region has elements; 0 when there is none.
double maxOverNonEmptyEntries(const electron_trajectory& trajectory);

// The immutable vacuum region ("VAC", id -1, no elements, work function 0) that
// points outside every region refer to. Lives until the program ends, so kept and
// loaded trajectories can always point at it.
const Region_Info* vacuumRegion();
