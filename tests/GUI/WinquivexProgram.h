#pragma once
// Starts the built GUI program on a script, as the program tests do.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/TempDir.h"
#include "support/TestTimeOut.h"

inline const std::string& winquivexProgram() {
  static const std::string path = std::string(QUIVEX_TEST_PROGRAM_DIR) + "/winquivex";
  return path;
}

// Links the build's physical data into folder (a program folder); false when the data
// was not built.
inline bool linkPhysicalData(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(fs::path(QUIVEX_TEST_PROGRAM_DIR) / "Tabulated")) return false;
  for (const char* name : {"int", "Tabulated", "SecondaryElectronDataRegion.csv"}) {
    std::error_code ignored;
    fs::create_symlink(fs::path(QUIVEX_TEST_PROGRAM_DIR) / name, folder / name, ignored);
  }
  return true;
}

// The longest a run of the program may take before `timeout` ends it with status 124,
// and the part of it the script is given (QUIVEX_GUI_SCRIPT_SECONDS): its waits give up
// within it, and the rest is kept for the program to start and, after a failure, end.
// Both shrink to what is left of the test's own time.
constexpr int kProgramTimeLimit = 150;
constexpr int kScriptTimeLimit = 140;

// Whether the window manager the placement tests run under is installed.
inline bool haveWindowManager() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

// Runs the program in dir on script (lines joined), with dir as its home and its own
// data and configuration folders ("data", "config"), the standard error into
// "stderr.txt", on a screen of the given size, under a window manager (openbox) when
// asked, through launcher when given (words put before the program, such as
// "prlimit --fsize=N"; the X server and the window manager are not started through it);
// returns the exit status.
//
// Each run gets an X server of its own: GUI tests run side by side, and on a shared
// screen another program's window (there is no window manager to keep them apart) can
// lie over this one's and end up in its screenshots.
inline int runProgram(const TempDir& dir, const std::vector<std::string>& script, const std::string& arguments,
                      const std::string& screen = "1280x1024x24", bool windowManager = false,
                      int scriptSeconds = kScriptTimeLimit, const std::string& launcher = std::string()) {
  const long left = testtime::secondsLeft().count();
  const long programSeconds = std::min<long>(kProgramTimeLimit, left + kProgramTimeLimit - kScriptTimeLimit);
  scriptSeconds = static_cast<int>(std::min<long>(scriptSeconds, left));
  namespace fs = std::filesystem;
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  const std::string scriptPath = dir.write("script.txt", text);
  // A program folder of its own (settings, swap files, log) with the build's physical
  // data, so runs side by side never meet.
  const fs::path program = dir.file("program");
  std::error_code made;  // a test may have put something else where "Settings" goes
  fs::create_directories(program / "Settings", made);
  linkPhysicalData(program);
  // The server picks a free display and writes its number once it accepts clients.
  const std::string display = dir.file("display.txt");
  // A number left by an earlier run in the same folder names a server that is gone.
  std::error_code ignored;
  fs::remove(display, ignored);
  // The window manager runs its start-up command once it manages the screen.
  const std::string ready = dir.file("manager-ready");
  const std::string startManager =
      !windowManager ? std::string()
                     : "rm -f '" + ready + "'\n"
                       "DISPLAY=:$(cat '" + display + "') HOME='" + dir.path() +
                       "' openbox --sm-disable --startup \"touch '" + ready + "'\" >'" + dir.file("openbox.txt") +
                       "' 2>&1 &\n"
                       "manager=$!\n"
                       "tries=0\n"
                       "while [ ! -e '" + ready + "' ] && [ $tries -lt 600 ]; do sleep 0.05; "
                       "tries=$((tries + 1)); done\n"
                       "if [ ! -e '" + ready + "' ]; then kill $manager $server; exit 125; fi\n";
  const std::string command =
      "cd '" + dir.path() + "' || exit 125\n"
      "Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>'" + display + "' 2>'" + dir.file("xvfb.txt") +
      "' &\n"
      "server=$!\n"
      "tries=0\n"
      "while [ ! -s '" + display + "' ] && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done\n"
      "if [ ! -s '" + display + "' ]; then kill $server; exit 125; fi\n"
      "manager=\n" + startManager +
      "DISPLAY=:$(cat '" + display + "') HOME='" + dir.path() + "' XDG_DATA_HOME='" + dir.file("data") +
      "' XDG_CONFIG_HOME='" + dir.file("config") + "' QUIVEX_PROGRAM_DIR='" + program.string() +
      "' QUIVEX_GUI_SCRIPT='" + scriptPath + "' QUIVEX_GUI_SCRIPT_SECONDS=" + std::to_string(scriptSeconds) +
      " timeout " + std::to_string(programSeconds) + " " + launcher + " '" +
      winquivexProgram() + "' " + arguments + " 2>'" + dir.file("stderr.txt") + "'\n"
      "status=$?\n"
      "if [ -n \"$manager\" ]; then kill $manager; wait $manager; fi\n"
      "kill $server\n"
      "wait $server\n"
      "exit $status\n";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
