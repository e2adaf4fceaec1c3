#include "Platform/AvailableMemory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Platform.h"

namespace Platform {

namespace {

// The value, in bytes, of a "Key:   N kB" line of a /proc file.
std::optional<std::uint64_t> procKilobytes(const char* path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::istringstream fields(line.substr(key.size()));
    std::uint64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes * 1024;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> readNumberFile(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t value = 0;
  if (in >> value) return value;
  return std::nullopt;
}

// Room under a limit and the usage beside it; none when the limit cannot be read
// (cgroup v2 writes "max" for no limit, v1 a huge number).
std::optional<std::uint64_t> roomUnder(const std::string& limitFile, const std::string& usageFile) {
  const std::optional<std::uint64_t> limit = readNumberFile(limitFile);
  if (!limit) return std::nullopt;
  const std::uint64_t used = readNumberFile(usageFile).value_or(0);
  return *limit > used ? *limit - used : 0;
}

// Room under the memory limit of the process's control group, v2 ("0::/path") or
// v1 ("N:memory:/path", whose folder is the mount itself inside a container).
std::optional<std::uint64_t> cgroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 3, "0::") == 0) {
      const std::string folder = "/sys/fs/cgroup" + line.substr(3);
      if (auto room = roomUnder(folder + "/memory.max", folder + "/memory.current")) return room;
      continue;
    }
    const std::size_t memory = line.find(":memory:");
    if (memory == std::string::npos) continue;
    for (const std::string& folder :
         {"/sys/fs/cgroup/memory" + line.substr(memory + 8), std::string("/sys/fs/cgroup/memory")})
      if (auto room = roomUnder(folder + "/memory.limit_in_bytes", folder + "/memory.usage_in_bytes")) return room;
  }
  return std::nullopt;
}

// Room under ulimit -v: the limit less the address space already mapped.
std::optional<std::uint64_t> addressSpaceRoom() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::uint64_t mapped = procKilobytes("/proc/self/status", "VmSize:").value_or(0);
  const std::uint64_t most = static_cast<std::uint64_t>(limit.rlim_cur);
  return most > mapped ? most - mapped : 0;
}

std::optional<std::uint64_t> smaller(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

// glibc's HEAP_MAX_SIZE: the address space each arena beyond the main one reserves at
// once (twice the largest mmap threshold), whatever it then uses of it.
constexpr std::uint64_t kArenaBytes = 2 * 4 * 1024 * 1024 * sizeof(long);

// Arenas besides the main one that the allocator has made so far, counted from its own
// report (one <heap> element an arena); 0 when it cannot be had.
std::size_t arenasMade() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (!out) return 0;
  const bool reported = ::malloc_info(0, out) == 0;
  std::fclose(out);
  std::size_t heaps = 0;
  if (reported && text) {
    const std::string report(text, size);
    for (std::size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1))
      ++heaps;
  }
  std::free(text);
  return heaps > 0 ? heaps - 1 : 0;
}

// The most arenas glibc makes before threads share them: 8 a processor on 64-bit.
std::size_t arenaLimit() { return static_cast<std::size_t>(processorCount()) * (sizeof(long) == 4 ? 2 : 8); }

// A new thread's stack with its guard page, as the threads library maps it.
std::uint64_t threadStackBytes() {
  pthread_attr_t attributes;
  std::size_t stack = 8 * 1024 * 1024, guard = 4096;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_getguardsize(&attributes, &guard);
    ::pthread_attr_destroy(&attributes);
  }
  return stack + guard;
}

}  // namespace

MemoryRoom memoryRoom() {
  return MemoryRoom{smaller(procKilobytes("/proc/meminfo", "MemAvailable:"), cgroupRoom()), addressSpaceRoom()};
}

std::optional<std::uint64_t> availableMemoryBytes() {
  const MemoryRoom room = memoryRoom();
  return smaller(room.memory, room.addressSpace);
}

std::uint64_t allocatorFreeBytes() { return ::mallinfo2().fordblks; }

std::uint64_t threadsAddressSpace(std::size_t newThreads, std::size_t allocating) {
  const std::size_t made = arenasMade();
  const std::size_t wanted = std::min(allocating, arenaLimit());
  const std::size_t arenas = wanted > made ? wanted - made : 0;
  return newThreads * threadStackBytes() + arenas * kArenaBytes;
}

}  // namespace Platform
