#pragma once
// How much more memory the process can take before the kernel, its memory group or
// its address-space limit stops it: commands that are about to make a great many
// copies ask this first, so that they refuse with a message instead of being killed.

#include <cstdint>
#include <optional>

namespace Platform {

// The smallest of: the physical memory the kernel reports available (MemAvailable),
// the room left under the memory limit of the process's control group (cgroup v2
// memory.max or v1 memory.limit_in_bytes), and the room left under the address-space limit (ulimit -v). None
// when not one of them can be read.
std::optional<std::uint64_t> availableMemoryBytes();

}  // namespace Platform
