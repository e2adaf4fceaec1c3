#pragma once
// The id of a process that has ended, for files a killed process left behind.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

// "-1" when no process could be started.
inline std::string goneProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  if (child < 0) return "-1";
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}
