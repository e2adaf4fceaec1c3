#pragma once
// Runs the built console program on a script, in a folder of its own, with a
// program folder of its own ("Settings", "temp", the log, and the user's "cache" and
// "tmp" stay the test's),
// and collects what it wrote and its exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

// A sanitizer maps terabytes of shadow memory at start: no program of such a build
// starts under an address-space limit (prlimit --as).
inline bool runsUnderAddressSpaceLimits() { return std::string(QUIVEX_TEST_SANITIZER).empty(); }

struct ConsoleResult {
  int status = -1;
  std::string out;
  std::string err;
};

class ConsoleRun {
 public:
  ConsoleRun() {
    namespace fs = std::filesystem;
    fs::create_directories(program_.file("Settings"));
    fs::create_directories(program_.file("tmp"));
    // The physical data the engine reads beside the executable.
    for (const char* name : {"int", "Tabulated", "SecondaryElectronDataRegion.csv"}) {
      const fs::path data = fs::path(QUIVEX_TEST_PROGRAM_DIR) / name;
      if (fs::exists(data)) fs::create_symlink(data, program_.file(name));
    }
  }

  // The folder the program runs in: scripts, inputs and results go here.
  const TempDir& work() const { return work_; }
  std::string file(const std::string& name) const { return work_.file(name); }
  std::string write(const std::string& name, const std::string& bytes) const { return work_.write(name, bytes); }
  const TempDir& programFolder() const { return program_; }
  // "NAME=value " words put before the program on later runs.
  void setEnvironment(const std::string& words) { environment_ = words; }
  const std::string& environment() const { return environment_; }
  // Has the console run as the user nobody, in folders everyone may use (root may do
  // what a user may not: a test of that runs the console as another user), a member of
  // the supplementary groups given ("1,2") and of no other.
  void runAsAnotherUser(const std::string& groups = std::string()) {
    for (const std::string& folder : {work_.path(), program_.path(), program_.file("Settings"), program_.file("tmp")})
      std::filesystem::permissions(folder, std::filesystem::perms::all);
    setEnvironment("setpriv --reuid=65534 --regid=65534 " +
                   (groups.empty() ? std::string("--clear-groups ") : "--groups=" + groups + " "));
  }

  // Writes the script (as given, no line end added) and runs the program on it.
  ConsoleResult runScript(const std::string& script, bool swapping = false) const {
    write("script.txt", script);
    return run({"script.txt"}, swapping);
  }

  ConsoleResult run(const std::vector<std::string>& arguments, bool swapping = false) const {
    return collect(std::system(command(arguments, swapping, "", "").c_str()), "");
  }

  // Starts the program without waiting for it, its output kept apart from other runs'
  // under the name given; the process id is the program's own, for a test to kill it.
  pid_t start(const std::vector<std::string>& arguments, bool swapping, const std::string& name) const {
    // exec leaves the program the shell's process; env reads the environment's words,
    // assignments or commands, as the shell would.
    const std::string line = command(arguments, swapping, name, "exec env ");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // Waits for a program started under that name and collects what it wrote.
  ConsoleResult finish(pid_t pid, const std::string& name) const {
    int raw = 0;
    if (::waitpid(pid, &raw, 0) != pid) raw = -1;
    return collect(raw, name);
  }

  static std::string executable(bool swapping) {
    return swapping ? QUIVEX_CONSOLE_SWAP_EXECUTABLE : QUIVEX_CONSOLE_EXECUTABLE;
  }

  // The process log of the build run last with that executable.
  std::string log(bool swapping = false) const {
    const std::string name = std::filesystem::path(executable(swapping)).filename().string();
    return readWholeFile(program_.file(name + "_debuglog.txt"));
  }

 private:
  std::string command(const std::vector<std::string>& arguments, bool swapping, const std::string& name,
                      const std::string& launcher) const {
    // The user's cache and temporary folders are the test's too: a run whose save failed
    // is rescued there, and a swap folder that cannot be made in the program folder is
    // made there.
    std::string line = "cd " + quoted(work_.path()) + " && QUIVEX_PROGRAM_DIR=" + quoted(program_.path()) +
                       " XDG_CACHE_HOME=" + quoted(program_.file("cache")) + " TMPDIR=" + quoted(program_.file("tmp")) +
                       " " + launcher + environment_ + quoted(executable(swapping));
    for (const std::string& argument : arguments) line += " " + quoted(argument);
    return line + " >" + quoted(program_.file("stdout" + name + ".txt")) + " 2>" +
           quoted(program_.file("stderr" + name + ".txt"));
  }

  ConsoleResult collect(int raw, const std::string& name) const {
    ConsoleResult result;
    result.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readWholeFile(program_.file("stdout" + name + ".txt"));
    result.err = readWholeFile(program_.file("stderr" + name + ".txt"));
    return result;
  }

  static std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
  }

  TempDir work_;
  TempDir program_;
  std::string environment_;
};
