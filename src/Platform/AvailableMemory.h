#pragma once
// How much more memory the process can take before the kernel, its memory group or
// its address-space limit stops it: commands that are about to make a great many
// copies ask this first, so that they refuse with a message instead of being killed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

// The two kinds of room apart: memory is what the system can still give; address
// space is what ulimit -v still lets the process map, which also counts what threads
// and the allocator reserve without ever touching.
struct MemoryRoom {
  // The smaller of the physical memory the kernel reports available (MemAvailable)
  // and controlGroupMemoryRoom of /sys/fs/cgroup; none when neither can be read.
  std::optional<std::uint64_t> memory;
  // The address-space limit (ulimit -v) less what the process has mapped; none
  // without a limit.
  std::optional<std::uint64_t> addressSpace;
};
// Both rooms less the reserve (setMemoryReserve).
MemoryRoom memoryRoom();
// Both rooms as they are, the reserve included: whether the reserve itself is still
// there.
MemoryRoom wholeMemoryRoom();

// The process's address-space limit (ulimit -v) in bytes; none without one.
std::optional<std::uint64_t> addressSpaceLimit();

// Memory kept out of every room this file reports, for what takes memory without
// asking first: a graphical program's toolkit and renderer, which end the process
// when an allocation fails. What the program lets its runs, their kept trajectories,
// the swapped points in memory and its files take is judged against the rest. 0 (none)
// unless set.
void setMemoryReserve(std::uint64_t bytes);
std::uint64_t memoryReserve();

// Under an address-space limit (ulimit -v) every allocator arena but the main one takes
// 64 MB of it, used or not, and glibc makes one for each thread that allocates beside
// others, up to eight a processor: a few dozen threads (a run's workers, a renderer's)
// took half of a 6 GB limit while using a tenth of it, and the next allocation failed.
// Under such a limit only, allows as many arenas as processors (eight threads keeping
// every trajectory ran as fast with eight arenas as with one each, four times slower
// with the main one alone), and no more than take an eighth of the limit: the main arena
// alone under 1 GB.
// Called first in a program's main, before its threads. Answers the arenas allowed, the
// main one included; 0 when it left glibc's own limit (no address-space limit, or malloc
// is not glibc's).
std::size_t limitAllocatorArenas();
// The arenas allowed under an address-space limit of limitBytes on so many processors.
std::size_t allocatorArenasFor(std::uint64_t limitBytes, unsigned processors);

// The room left under the memory limits of the control groups the process is in, given
// the cgroup filesystem's mount (v2 there, v1's memory controller in its "memory" folder)
// and the text of /proc/self/cgroup: the least room along the path from the process's
// own group up to the root (v2 memory.max less memory.current, v1 memory.limit_in_bytes
// or hierarchical_memory_limit less memory.usage_in_bytes), where the inactive file
// cache a group's usage counts is room, since the kernel frees it before it would kill.
// None when no group on the path has a limit (v1 writes a number near 2^63 for none).
std::optional<std::uint64_t> controlGroupMemoryRoom(const std::string& mount, const std::string& membership);

// The smaller of the two rooms of memoryRoom (the reserve kept out); none when not one
// of them can be read.
std::optional<std::uint64_t> availableMemoryBytes();

// Bytes the allocator holds free for reuse (blocks freed and not given back to the
// system): what the process can take again without asking for more. 0 where malloc is
// not glibc's (a sanitizer's, a preloaded allocator): glibc's figures are not about it.
// Any thread.
std::uint64_t allocatorFreeBytes();

// The memory the process holds (its resident size, VmRSS); none when it cannot be read.
std::optional<std::uint64_t> residentBytes();

// Gives the whole pages the allocator holds free back to the system, in every thread's
// arena: freed blocks that other blocks surround stay in the process otherwise, counted
// in its resident size for as long as it runs. Takes a while on a large heap; any thread.
// Does nothing where malloc is not glibc's.
void giveFreeMemoryBack();

// Address space that newThreads more threads map while `allocating` threads besides the
// main one (the new ones included) allocate at the same time: the new threads' stacks,
// and an allocator arena for each allocating thread beyond the arenas the process has
// already made (glibc reserves 64 MB of address space for each; none are known made
// where malloc is not glibc's).
std::uint64_t threadsAddressSpace(std::size_t newThreads, std::size_t allocating);

}  // namespace Platform
