#pragma once
// The process's working-set (resident memory) limits. Linux keeps no hard
// per-process resident-set limit: the limits can be read, and setting one is
// accepted but only advisory. Capping the address space instead would turn
// paging into allocation failures, so that is not done.

#include <cstdint>

namespace Platform {

struct WorkingSetLimits {
  std::uint64_t minimum = 0;
  std::uint64_t maximum = 0;
};

// False when the limits cannot be read.
bool getWorkingSetLimits(WorkingSetLimits& limits);
// Records the wish for the limits; false when it cannot be recorded. Nothing is
// enforced on Linux, which the log says.
bool setWorkingSetLimits(const WorkingSetLimits& limits, bool hardMaximum);

}  // namespace Platform
