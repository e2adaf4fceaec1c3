#pragma once
// Starts the built GUI program on a script, as the program tests do.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/TempDir.h"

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

// Runs the program in dir on script (lines joined), with dir as its home and its own
// data folder, the standard error into "stderr.txt"; returns the exit status.
inline int runProgram(const TempDir& dir, const std::vector<std::string>& script, const std::string& arguments) {
  namespace fs = std::filesystem;
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  const std::string scriptPath = dir.write("script.txt", text);
  // A program folder of its own (settings, swap files, log) with the build's physical
  // data, so runs side by side never meet.
  const fs::path program = dir.file("program");
  fs::create_directories(program / "Settings");
  linkPhysicalData(program);
  const std::string command = "cd '" + dir.path() + "' && HOME='" + dir.path() + "' XDG_DATA_HOME='" +
                              dir.file("data") + "' QUIVEX_PROGRAM_DIR='" + program.string() + "' QUIVEX_GUI_SCRIPT='" +
                              scriptPath + "' timeout 150 '" + winquivexProgram() + "' " + arguments + " 2>'" +
                              dir.file("stderr.txt") + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
