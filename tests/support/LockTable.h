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
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/TestTimeOut.h"

// A wait is said once it has lasted about 2 s (Platform/FileLock.cpp): this leaves room
// for a loaded machine and a sanitizer's build, and is still far from "never".
constexpr std::chrono::seconds kLockWaitSaidWithin(10);

// Only a guard against hanging: the program that waits starts and loads its work before
// its wait can begin.
constexpr std::chrono::seconds kLockWaitBeginsWithin(60);

// Whether the table shows a process queued on the lock of the file now at path: a line
// such as "12: -> FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF" (device in hexadecimal).
inline bool lockAwaitedOn(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  std::ifstream table("/proc/locks");
  for (std::string line; std::getline(table, line);) {
    const char* rest = std::strchr(line.c_str(), ':');
    if (!rest) continue;
    ++rest;
    while (*rest == ' ') ++rest;
    if (std::strncmp(rest, "->", 2) != 0) continue;
    unsigned high = 0, low = 0;
    unsigned long long inode = 0;
    if (std::sscanf(rest + 2, "%*s %*s %*s %*s %x:%x:%llu", &high, &low, &inode) == 3 &&
        high == major(file.st_dev) && low == minor(file.st_dev) && inode == file.st_ino)
      return true;
  }
  return false;
}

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
