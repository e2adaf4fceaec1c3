// The room under control groups' memory limits, read from hierarchies laid out in a
// temporary folder; the address space threads take: an allocator arena is counted only
// for the threads beyond those the allocator has already made one for; the reserve
// kept out of the rooms, and the arenas allowed under an address-space limit; what the
// allocator holds free, read by several threads at once first thing in a process.

#include "Platform/AvailableMemory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/CommandRun.h"
#include "support/TempDir.h"

namespace {

constexpr std::uint64_t kMB = 1000 * 1000;
// What cgroup v1 writes for a group without a limit.
const std::string kV1NoLimit = "9223372036854771712\n";

// Files of a cgroup filesystem, by their path under its mount.
using Hierarchy = std::vector<std::pair<std::string, std::string>>;

std::string memoryStat(std::uint64_t inactiveFile, std::uint64_t activeFile) {
  return "anon 1000\nfile " + std::to_string(inactiveFile + activeFile) + "\nactive_file " +
         std::to_string(activeFile) + "\ninactive_file " + std::to_string(inactiveFile) + "\n";
}

}  // namespace

// The least room along the path from the process's own group to the root, where the
// inactive file cache its usage counts is room.
TEST(AvailableMemory, ControlGroupRoomIsTheLeastAlongThePathWithTheFileCacheFree) {
  struct Case {
    const char* name;
    Hierarchy files;
    std::string membership;
    std::optional<std::uint64_t> room;
  };
  const std::string v2Job = "0::/batch/job\n";
  const std::string v1Job = "5:cpu,cpuacct:/batch/job\n4:memory:/batch/job\n0::/batch/job\n";
  const Case cases[] = {
      // 900 MB used of 1000, 500 MB of it inactive cache: 600 MB left, not 100.
      {"v2 own group with much cache",
       {{"batch/job/memory.max", "1000000000\n"},
        {"batch/job/memory.current", "900000000\n"},
        {"batch/job/memory.stat", memoryStat(500 * kMB, 300 * kMB)}},
       v2Job,
       600 * kMB},
      // The parent has 200 MB left (600 - (500 - 100)), its child 700 MB.
      {"v2 parent tighter than its child",
       {{"batch/memory.max", "600000000\n"},
        {"batch/memory.current", "500000000\n"},
        {"batch/memory.stat", memoryStat(100 * kMB, 0)},
        {"batch/job/memory.max", "1000000000\n"},
        {"batch/job/memory.current", "300000000\n"},
        {"batch/job/memory.stat", memoryStat(0, 0)}},
       v2Job,
       200 * kMB},
      {"v2 without a limit at any level",
       {{"batch/memory.max", "max\n"},
        {"batch/memory.current", "500000000\n"},
        {"batch/job/memory.max", "max\n"},
        {"batch/job/memory.current", "300000000\n"}},
       v2Job,
       std::nullopt},
      // Usage above the limit after a limit was lowered: no room, not a wrapped number.
      {"v2 usage beyond the limit",
       {{"batch/job/memory.max", "100000000\n"}, {"batch/job/memory.current", "300000000\n"}},
       v2Job,
       0},
      // A container's own group is the mount, named by its path outside: its limit is
      // the least of its ancestors' (1000 MB); 700 MB used of which 200 MB is cache of
      // it and its children (the group's own inactive_file is not the figure).
      {"v1 container with a hierarchical limit",
       {{"memory/memory.limit_in_bytes", kV1NoLimit},
        {"memory/memory.usage_in_bytes", "700000000\n"},
        {"memory/memory.stat",
         "cache 300000000\ninactive_file 10\nhierarchical_memory_limit 1000000000\ntotal_inactive_file 200000000\n"}},
       "4:memory:/docker/0123abcd\n",
       500 * kMB},
      // Every level visible: the parent's 800 MB limit leaves 200 MB (800 - (700 - 100)),
      // the child's 250 MB, its own inactive_file counting when the total is not given.
      {"v1 parent tighter than its child",
       {{"memory/memory.limit_in_bytes", kV1NoLimit},
        {"memory/memory.usage_in_bytes", "5000000000\n"},
        {"memory/batch/memory.limit_in_bytes", "800000000\n"},
        {"memory/batch/memory.usage_in_bytes", "700000000\n"},
        {"memory/batch/memory.stat", "inactive_file 0\ntotal_inactive_file 100000000\n"},
        {"memory/batch/job/memory.limit_in_bytes", "400000000\n"},
        {"memory/batch/job/memory.usage_in_bytes", "350000000\n"},
        {"memory/batch/job/memory.stat", "inactive_file 200000000\n"}},
       v1Job,
       200 * kMB},
      // "No limit" is a number in v1 (older kernels write the largest signed one); the
      // room is none, not that number less the usage.
      {"v1 without a limit at any level",
       {{"memory/memory.limit_in_bytes", kV1NoLimit},
        {"memory/memory.usage_in_bytes", "5000000000\n"},
        {"memory/batch/memory.limit_in_bytes", "9223372036854775807\n"},
        {"memory/batch/memory.usage_in_bytes", "700000000\n"},
        {"memory/batch/job/memory.limit_in_bytes", kV1NoLimit},
        {"memory/batch/job/memory.usage_in_bytes", "350000000\n"},
        {"memory/batch/job/memory.stat", "hierarchical_memory_limit " + kV1NoLimit + "total_inactive_file 0\n"}},
       v1Job,
       std::nullopt},
      // Nothing but a limit: the limit is the room.
      {"v2 usage and statistics missing", {{"batch/job/memory.max", "1000000000\n"}}, v2Job, 1000 * kMB},
      {"no group files at all", {}, v2Job + v1Job, std::nullopt},
      {"no membership", {{"batch/job/memory.max", "1000000000\n"}}, "", std::nullopt},
      // A value that is no number is no limit and no usage; the others still count.
      {"unreadable values",
       {{"batch/memory.max", "800000000\n"},
        {"batch/memory.current", "lots\n"},
        {"batch/memory.stat", "inactive_file -5\n"},
        {"batch/job/memory.max", "-5\n"},
        {"batch/job/memory.current", "100\n"},
        {"batch/job/memory.stat", "inactive_file 100\n"},
        {"memory/batch/job/memory.limit_in_bytes", "1e9\n"},
        {"memory/batch/job/memory.usage_in_bytes", "0\n"}},
       v2Job + v1Job,
       800 * kMB},
      // Only the own group's line of /proc/self/cgroup leads into the hierarchy.
      {"a path out of the hierarchy is the mount alone",
       {{"memory.max", "300000000\n"}, {"batch/memory.max", "100000000\n"}},
       "0::/batch/../..\n",
       300 * kMB},
  };
  for (const Case& c : cases) {
    TempDir mount;
    for (const auto& [path, text] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(mount.file(path)).parent_path());
      mount.write(path, text);
    }
    std::filesystem::create_directories(mount.file("batch/job"));
    EXPECT_EQ(Platform::controlGroupMemoryRoom(mount.path(), c.membership), c.room) << c.name;
  }
}

// Three threads that have allocated and are still alive each hold an arena: asking room
// for three allocating threads then needs none more, only the new threads' stacks.
TEST(AvailableMemory, ArenasTheAllocatorHasMadeAreNotCountedAgain) {
  // A sanitizer's allocator has no such arenas: the count would read none made.
  if (std::string(QUIVEX_TEST_SANITIZER) != "")
    GTEST_SKIP() << "the " << QUIVEX_TEST_SANITIZER << " sanitizer replaces the allocator";
  std::mutex mutex;
  std::condition_variable changed;
  int allocated = 0;
  bool done = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      const auto block = std::make_unique<std::vector<char>>(1000);
      std::unique_lock<std::mutex> lock(mutex);
      ++allocated;
      changed.notify_all();
      changed.wait(lock, [&] { return done; });
    });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return allocated == 3; });
  }
  const std::uint64_t stacks = Platform::threadsAddressSpace(2, 0);
  EXPECT_GT(stacks, 0u);
  EXPECT_EQ(Platform::threadsAddressSpace(2, 3), stacks);
  // The first allocating thread beyond the arenas made (other tests of this process may
  // have made more) needs one, of 64 MB, and the next one another.
  constexpr std::uint64_t arena = std::uint64_t{64} << 20;
  std::size_t allocating = 4;
  while (allocating < 1000 && Platform::threadsAddressSpace(0, allocating) == 0) ++allocating;
  EXPECT_EQ(Platform::threadsAddressSpace(0, allocating), arena) << allocating << " allocating threads";
  EXPECT_EQ(Platform::threadsAddressSpace(2, allocating + 1), stacks + 2 * arena)
      << allocating + 1 << " allocating threads";
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
}

// The reserve for what takes memory without asking is out of every room but the whole
// one; nothing is kept without a reserve.
TEST(AvailableMemory, TheReserveIsKeptOutOfTheRoomsButNotOutOfTheWholeRoom) {
  struct Unreserve {
    ~Unreserve() { Platform::setMemoryReserve(0); }
  } unreserve;
  Platform::setMemoryReserve(std::uint64_t{1} << 62);
  EXPECT_EQ(Platform::memoryReserve(), std::uint64_t{1} << 62);
  const Platform::MemoryRoom whole = Platform::wholeMemoryRoom();
  const Platform::MemoryRoom room = Platform::memoryRoom();
  ASSERT_TRUE(whole.memory.has_value()) << "no MemAvailable in /proc/meminfo";
  EXPECT_GT(*whole.memory, 0u);
  EXPECT_EQ(room.memory, std::optional<std::uint64_t>(0));
  EXPECT_EQ(room.addressSpace.has_value(), whole.addressSpace.has_value());
  if (room.addressSpace) {
    EXPECT_EQ(*room.addressSpace, 0u);
  }
  EXPECT_EQ(Platform::availableMemoryBytes(), std::optional<std::uint64_t>(0));
  Platform::setMemoryReserve(0);
  EXPECT_GT(Platform::memoryRoom().memory.value_or(0), 0u);
}

// Under an address-space limit the arenas take at most an eighth of it, and no more than
// one a processor; each case: the limit, the processors, the arenas (the main one with them).
TEST(AvailableMemory, ArenasUnderAnAddressSpaceLimitTakeAnEighthOfItAtMostOneAProcessor) {
  const struct {
    std::uint64_t limit;
    unsigned processors;
    std::size_t arenas;
  } cases[] = {
      {700 * kMB, 8, 1},         {1073741823, 8, 1}, {1073741824, 8, 2}, {2147483648, 8, 4},
      {6000 * kMB, 8, 8},        {6000 * kMB, 32, 11}, {100000 * kMB, 32, 32}, {100 * kMB, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Platform::allocatorArenasFor(c.limit, c.processors), c.arenas)
        << c.limit << " bytes, " << c.processors << " processors";
}

// Arenas the allocator has made, the main one with them: one <heap> element an arena
// in its own report; -1 when it gives none.
int arenasMade() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (!out) return -1;
  const bool reported = ::malloc_info(0, out) == 0;
  std::fclose(out);
  const std::string report = reported && text ? std::string(text, size) : std::string();
  std::free(text);
  int heaps = 0;
  for (std::size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1))
    ++heaps;
  return reported ? heaps : -1;
}

// A process under a 700 MB limit (a child: the limit and the allocator's setting stay
// with the process) keeps to the arenas it has: four threads allocating side by side
// make none of 64 MB each, and none is counted for the threads a run would start.
TEST(AvailableMemory, UnderASmallAddressSpaceLimitThreadsShareTheArenasMade) {
  if (std::string(QUIVEX_TEST_SANITIZER) != "")
    GTEST_SKIP() << "the " << QUIVEX_TEST_SANITIZER << " sanitizer replaces the allocator and cannot run under an "
                 << "address-space limit";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{700 * kMB, 700 * kMB};
    rlimit old{};
    ::getrlimit(RLIMIT_AS, &old);
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limit.rlim_max) limit.rlim_max = old.rlim_max;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(90);
    if (Platform::limitAllocatorArenas() != 1) ::_exit(91);
    if (Platform::threadsAddressSpace(0, 4) != 0) ::_exit(92);
    const int before = arenasMade();
    std::mutex mutex;
    std::condition_variable changed;
    int allocated = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&] {
        const auto block = std::make_unique<std::vector<char>>(100000);
        std::unique_lock<std::mutex> lock(mutex);
        ++allocated;
        changed.notify_all();
        changed.wait(lock, [&] { return allocated == 4; });
      });
    for (std::thread& thread : threads) thread.join();
    const int after = arenasMade();
    ::_exit(before < 0 || after < 0 ? 93 : after - before);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "arenas made (90 and more: the child failed before it counted)";
}

// Fresh processes whose threads are the first to read what the allocator holds free, all
// at once. Where malloc is not glibc's (the sanitizers'), glibc's statistics were made
// ready by the first such read, and the others read them half made: a thread crashed at
// times (within twenty runs, on two processors kept busy by others). There nothing is
// known free; under glibc's own allocator the blocks the program freed between others
// show.
TEST(AvailableMemory, ThreadsReadingTheAllocatorsFreeBytesFirstAtOnceGetTheRealFigure) {
  constexpr std::uint64_t kFreed = std::uint64_t{4} << 20;
  const bool glibcAllocator = std::string(QUIVEX_TEST_SANITIZER).empty();
  const std::string command = "'" READ_ALLOCATOR_STATISTICS "' " + std::to_string(kFreed);
  for (int run = 1; run <= 100; ++run) {
    const CommandRun read = runCommand(command);
    ASSERT_EQ(read.status, 0) << "run " << run << " (its errors above)";
    const std::uint64_t free = std::stoull(read.output);
    if (glibcAllocator)
      ASSERT_GE(free, kFreed) << "run " << run;
    else
      ASSERT_EQ(free, 0u) << "run " << run;
  }
}
