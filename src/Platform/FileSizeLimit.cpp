/*
 * Sets SIGXFSZ to ignored, and reads the soft RLIMIT_FSIZE, giving none when it is infinite or
 * cannot be read.
 */
#include "Platform/FileSizeLimit.h"

#include <signal.h>
#include <sys/resource.h>

namespace Platform {

void ignoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

std::optional<std::uint64_t> fileSizeLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace Platform
