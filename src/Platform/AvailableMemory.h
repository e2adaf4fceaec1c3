#pragma once
// How much more memory the process can take before the kernel, its memory group or
// its address-space limit stops it: commands that are about to make a great many
// copies ask this first, so that they refuse with a message instead of being killed.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Platform {

// The two kinds of room apart: memory is what the system can still give; address
// space is what ulimit -v still lets the process map, which also counts what threads
// and the allocator reserve without ever touching.
struct MemoryRoom {
  // The smaller of the physical memory the kernel reports available (MemAvailable)
  // and the room left under the memory limit of the process's control group (cgroup
  // v2 memory.max or v1 memory.limit_in_bytes); none when neither can be read.
  std::optional<std::uint64_t> memory;
  // The address-space limit (ulimit -v) less what the process has mapped; none
  // without a limit.
  std::optional<std::uint64_t> addressSpace;
};
MemoryRoom memoryRoom();

// The smaller of the two rooms of memoryRoom; none when not one of them can be read.
std::optional<std::uint64_t> availableMemoryBytes();

// Bytes the allocator holds free for reuse (blocks freed and not given back to the
// system): what the process can take again without asking for more.
std::uint64_t allocatorFreeBytes();

// Address space that newThreads more threads map while `allocating` threads besides the
// main one (the new ones included) allocate at the same time: the new threads' stacks,
// and an allocator arena for each allocating thread beyond the arenas the process has
// already made (glibc reserves 64 MB of address space for each).
std::uint64_t threadsAddressSpace(std::size_t newThreads, std::size_t allocating);

}  // namespace Platform
