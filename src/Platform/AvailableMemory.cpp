#include "Platform/AvailableMemory.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace

std::optional<std::uint64_t> availableMemoryBytes() {
  std::optional<std::uint64_t> least;
  for (const std::optional<std::uint64_t>& room :
       {procKilobytes("/proc/meminfo", "MemAvailable:"), cgroupRoom(), addressSpaceRoom()})
    if (room) least = least ? std::min(*least, *room) : *room;
  return least;
}

}  // namespace Platform
