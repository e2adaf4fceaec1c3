#pragma once
// A program that reads a file as users are told to, holding its shared lock while it
// reads (`flock -s FILE true`), for the tests of saves that meet one: it waits while a
// save holds the file.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Starts one: its process, -1 when none could be started.
inline pid_t startReader(const std::string& file) {
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::execlp("flock", "flock", "-s", file.c_str(), "true", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return reader;
}

// Waits for one to end: whether it read the file (its lock came, and its program ran).
inline bool readerEndedWell(pid_t reader) {
  int raw = 0;
  return reader > 0 && ::waitpid(reader, &raw, 0) == reader && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}
