#include "Platform/WorkingSetLimit.h"

#include <sys/resource.h>

#include <string>

#include "Platform/Log.h"

namespace Platform {

bool getWorkingSetLimits(WorkingSetLimits& limits) {
  rlimit current{};
  if (::getrlimit(RLIMIT_RSS, &current) != 0) return false;
  limits.minimum = 0;
  limits.maximum = current.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(current.rlim_cur);
  return true;
}

bool setWorkingSetLimits(const WorkingSetLimits& limits, bool hardMaximum) {
  // The kernel ignores RLIMIT_RSS, so lowering it would only mislead child
  // processes; the wish is logged and nothing else changes.
  QUIVEX_LOG(3, std::string("working-set limit of ") + std::to_string(limits.maximum) + " bytes" +
                    (hardMaximum ? " (hard)" : "") + " requested; Linux does not enforce it");
  return true;
}

}  // namespace Platform
