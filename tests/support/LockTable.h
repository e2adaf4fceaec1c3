#pragma once
// The system's lock table (/proc/locks, which everyone may read) as the tests read it:
// whether a process waits for the lock of a file. A test of what a save's wait does
// times it from the moment the table shows that wait begun, never from the start of the
// program that waits: its start and its LOAD take seconds on a loaded machine, the more
// under a sanitizer.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/TempDir.h"
#include "support/TestTimeOut.h"

// A wait is said once it has lasted about 2 s (Platform/FileLock.cpp): this leaves room
// for a loaded machine and a sanitizer's build, and is still far from "never".
constexpr std::chrono::seconds kLockWaitSaidWithin(10);

// Only a guard against hanging: the program that waits starts and loads its work before
// its wait can begin.
constexpr std::chrono::seconds kLockWaitBeginsWithin(60);

// The system's lock table as it is now, read directly (Platform's own readers may be shown
// another: Platform::setLockTableForTesting).
inline std::string realLockTable() { return readWholeFile("/proc/locks"); }

// The table's mark of the file at path as it is now (" 08:01:1234 "), which its lines
// about that file hold.
inline std::string tableMark(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return "(no file)";
  char mark[64];
  std::snprintf(mark, sizeof mark, " %02x:%02x:%llu ", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  return mark;
}

// Whether the table holds or queues a lock on the file its mark names (with queuedOnly,
// queues one: a process waits for it, "12: -> FLOCK ...").
inline bool tableLocks(const std::string& table, const std::string& mark, bool queuedOnly = false) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);)
    if ((line + " ").find(mark) != std::string::npos && (!queuedOnly || line.find("->") != std::string::npos))
      return true;
  return false;
}

// Whether the table shows a process queued on the lock of the file now at path.
inline bool lockAwaitedOn(const std::string& path) { return tableLocks(realLockTable(), tableMark(path), true); }

// Waits until a process is queued on the lock of the file at path (looked up again at each
// look, as a save that follows a replaced file waits on each new one): whether that came
// within `guard`, and before the test's time for waiting ran out or `ended` said the
// program that should wait is gone.
inline bool awaitLockWaitOn(const std::string& path, std::chrono::seconds guard = kLockWaitBeginsWithin,
                            const std::function<bool()>& ended = nullptr) {
  const auto end = std::min(testtime::Clock::now() + guard, testtime::waitDeadline());
  for (;;) {
    const bool endedBefore = ended && ended();
    if (lockAwaitedOn(path)) return true;
    if (endedBefore || testtime::Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
