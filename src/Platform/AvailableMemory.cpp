#include "Platform/AvailableMemory.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Platform/Platform.h"

namespace Platform {

std::optional<std::uint64_t> addressSpaceLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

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

std::optional<std::uint64_t> smaller(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

std::string readSmallFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A decimal number and nothing else but a line end; none for "max", a sign or any other
// text, so that a value the kernel writes differently is no limit rather than a wrong one.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> readNumberFile(const std::string& path) { return parseNumber(readSmallFile(path)); }

// The value of a "key N" line of a memory.stat text.
std::optional<std::uint64_t> statValue(const std::string& stat, const std::string& key) {
  std::istringstream lines(stat);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ' ')
      return parseNumber(std::string_view(line).substr(key.size() + 1));
  return std::nullopt;
}

// Room under one group's limit. The usage counts the page cache of the files the group
// has read and written; its inactive part the kernel reclaims first and at once (clean
// pages are dropped, dirty ones written back), so it is room. The active file pages are
// not: they hold what is in use now (mapped programs and libraries among them), and v2's
// "file" also counts tmpfs and shared memory, which without swap cannot be freed at all.
std::uint64_t roomUnder(std::uint64_t limit, std::optional<std::uint64_t> usage, std::uint64_t reclaimable) {
  const std::uint64_t used = usage && *usage > reclaimable ? *usage - reclaimable : 0;
  return limit > used ? limit - used : 0;
}

// Room under a cgroup v2 group's memory.max; none without a limit ("max", or no memory
// controller for the group). Its memory.current and memory.stat count its children too.
std::optional<std::uint64_t> v2GroupRoom(const std::string& folder) {
  const std::optional<std::uint64_t> limit = readNumberFile(folder + "/memory.max");
  if (!limit) return std::nullopt;
  const std::string stat = readSmallFile(folder + "/memory.stat");
  return roomUnder(*limit, readNumberFile(folder + "/memory.current"), statValue(stat, "inactive_file").value_or(0));
}

// A cgroup v1 limit; none for the number v1 writes for "no limit": the largest count of
// pages its counter holds, in bytes (the largest signed number rounded down to a page;
// older kernels wrote that number itself).
std::optional<std::uint64_t> v1Limit(std::optional<std::uint64_t> limit) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::uint64_t pageBytes = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
  const std::uint64_t none = static_cast<std::uint64_t>(INT64_MAX) / pageBytes * pageBytes;
  if (limit && *limit >= none) return std::nullopt;
  return limit;
}

// Room under a cgroup v1 group's limit: its own, or the least of its ancestors' that the
// kernel reports beside it (hierarchical_memory_limit), which a container sees when its
// parents' folders are hidden. Its usage counts its children, as the total_ figures do.
std::optional<std::uint64_t> v1GroupRoom(const std::string& folder) {
  const std::string stat = readSmallFile(folder + "/memory.stat");
  const std::optional<std::uint64_t> limit = smaller(v1Limit(readNumberFile(folder + "/memory.limit_in_bytes")),
                                                     v1Limit(statValue(stat, "hierarchical_memory_limit")));
  if (!limit) return std::nullopt;
  std::optional<std::uint64_t> reclaimable = statValue(stat, "total_inactive_file");
  if (!reclaimable) reclaimable = statValue(stat, "inactive_file");
  return roomUnder(*limit, readNumberFile(folder + "/memory.usage_in_bytes"), reclaimable.value_or(0));
}

// The folders of the group at `path` in the hierarchy mounted at `root` and of every group
// above it, up to the root. Inside a container the mount is often the container's own
// group while /proc/self/cgroup names it as seen from outside: a path with no folder (or
// one leading out of the hierarchy) is then the mount alone.
std::vector<std::string> groupFolders(const std::string& root, const std::string& path) {
  std::vector<std::string> folders{root};
  std::istringstream names(path);
  for (std::string name; std::getline(names, name, '/');) {
    if (name == "." || name == "..") return {root};
    if (!name.empty()) folders.push_back(folders.back() + "/" + name);
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folders.back(), error)) return {root};
  return folders;
}

// Room under ulimit -v: the limit less the address space already mapped.
std::optional<std::uint64_t> addressSpaceRoom() {
  const std::optional<std::uint64_t> most = addressSpaceLimit();
  if (!most) return std::nullopt;
  const std::uint64_t mapped = procKilobytes("/proc/self/status", "VmSize:").value_or(0);
  return *most > mapped ? *most - mapped : 0;
}

// glibc's HEAP_MAX_SIZE: the address space each arena beyond the main one reserves at
// once (twice the largest mmap threshold), whatever it then uses of it.
constexpr std::uint64_t kArenaBytes = 2 * 4 * 1024 * 1024 * sizeof(long);

// Whether malloc in this process is glibc's own: glibc's statistics and settings are
// about no other. Where it is another's (a sanitizer's, a preloaded allocator) glibc
// has not made its arenas ready, as its first malloc would, and its statistics functions
// do it on their first call: two threads calling at once read an arena not made yet.
// None of them is called there. Decided once, at static initialisation, before the
// program starts its threads; under glibc's own malloc its state is made ready then too,
// should nothing have allocated yet.
bool glibcAllocator() {
  static const bool own = [] {
    void* libc = ::dlopen("libc.so.6", RTLD_NOLOAD | RTLD_LAZY);
    if (!libc) return false;
    void* const glibcs = ::dlsym(libc, "malloc");
    ::dlclose(libc);
    if (!glibcs || glibcs != ::dlsym(RTLD_DEFAULT, "malloc")) return false;
    ::mallinfo2();
    return true;
  }();
  return own;
}

[[maybe_unused]] const bool glibcAllocatorAtStart = glibcAllocator();

std::atomic<std::uint64_t> reserveBytes{0};
// The arenas limitAllocatorArenas allowed, the main one included; 0: glibc's own limit.
std::atomic<std::size_t> arenasAllowed{0};

std::optional<std::uint64_t> lessReserve(std::optional<std::uint64_t> room) {
  if (!room) return room;
  const std::uint64_t reserve = reserveBytes.load();
  return *room > reserve ? *room - reserve : 0;
}

// Arenas besides the main one that the allocator has made so far, counted from its own
// report (one <heap> element an arena); 0 when it cannot be had.
std::size_t arenasMade() {
  if (!glibcAllocator()) return 0;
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

// The most arenas beside the main one the allocator makes before threads share them:
// glibc's own limit is 8 a processor on 64-bit.
std::size_t arenaLimit() {
  const std::size_t allowed = arenasAllowed.load();
  if (allowed > 0) return allowed - 1;
  return static_cast<std::size_t>(processorCount()) * (sizeof(long) == 4 ? 2 : 8);
}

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

std::optional<std::uint64_t> controlGroupMemoryRoom(const std::string& mount, const std::string& membership) {
  std::optional<std::uint64_t> least;
  std::istringstream lines(membership);
  // "0::/path" for v2; "N:controllers:/path" for each v1 hierarchy, memory's mounted in
  // its own folder.
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string path = line.substr(second + 1);
    if (controllers == ",," && line.compare(0, first, "0") == 0) {
      for (const std::string& folder : groupFolders(mount, path)) least = smaller(least, v2GroupRoom(folder));
    } else if (controllers.find(",memory,") != std::string::npos) {
      for (const std::string& folder : groupFolders(mount + "/memory", path))
        least = smaller(least, v1GroupRoom(folder));
    }
  }
  return least;
}

MemoryRoom wholeMemoryRoom() {
  const std::optional<std::uint64_t> underGroups =
      controlGroupMemoryRoom("/sys/fs/cgroup", readSmallFile("/proc/self/cgroup"));
  return MemoryRoom{smaller(procKilobytes("/proc/meminfo", "MemAvailable:"), underGroups), addressSpaceRoom()};
}

MemoryRoom memoryRoom() {
  const MemoryRoom whole = wholeMemoryRoom();
  return MemoryRoom{lessReserve(whole.memory), lessReserve(whole.addressSpace)};
}

void setMemoryReserve(std::uint64_t bytes) { reserveBytes.store(bytes); }

std::uint64_t memoryReserve() { return reserveBytes.load(); }

std::size_t allocatorArenasFor(std::uint64_t limitBytes, unsigned processors) {
  const std::uint64_t byLimit = limitBytes / 8 / kArenaBytes;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(byLimit, 1, std::max(processors, 1u)));
}

std::size_t limitAllocatorArenas() {
  const std::optional<std::uint64_t> limit = addressSpaceLimit();
  if (!limit || !glibcAllocator()) return 0;
  const std::size_t arenas = allocatorArenasFor(*limit, processorCount());
  if (::mallopt(M_ARENA_MAX, static_cast<int>(arenas)) != 1) return 0;
  arenasAllowed.store(arenas);
  return arenas;
}

std::optional<std::uint64_t> availableMemoryBytes() {
  const MemoryRoom room = memoryRoom();
  return smaller(room.memory, room.addressSpace);
}

std::uint64_t allocatorFreeBytes() { return glibcAllocator() ? ::mallinfo2().fordblks : 0; }

std::optional<std::uint64_t> residentBytes() { return procKilobytes("/proc/self/status", "VmRSS:"); }

void giveFreeMemoryBack() {
  if (glibcAllocator()) ::malloc_trim(0);
}

std::uint64_t threadsAddressSpace(std::size_t newThreads, std::size_t allocating) {
  const std::size_t made = arenasMade();
  const std::size_t wanted = std::min(allocating, arenaLimit());
  const std::size_t arenas = wanted > made ? wanted - made : 0;
  return newThreads * threadStackBytes() + arenas * kArenaBytes;
}

}  // namespace Platform
