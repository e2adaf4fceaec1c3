#pragma once
// Runs a shell command and collects what it wrote to its standard output and its exit
// status.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct CommandRun {
  int status = -1;  // -1 when it could not start or did not exit
  std::string output;
};

inline CommandRun runCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 65536> buffer{};
  size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), read);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}
