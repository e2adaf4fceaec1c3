#pragma once
// Points the program folder of a test process at a fresh temporary folder holding
// an empty "Settings", so no test reads or writes the real program folder; the user's
// configuration folder ($XDG_CONFIG_HOME) is its "config", so no test meets the
// settings of the person running it, and the user's cache folder ($XDG_CACHE_HOME) its
// "cache", so no test leaves files there.
//
// The program folder is read once per process, so call this before anything asks
// for it (the log does): from a static initializer of the test file,
//   static const std::string& kProgramDir = useTestProgramDirectory();
// Every later call returns the same folder; it is removed when the process ends.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Platform.h"
#include "support/TempDir.h"

inline const std::string& useTestProgramDirectory() {
  static const TempDir folder;
  static const std::string path = [] {
    std::filesystem::create_directories(folder.file("Settings"));
    ::setenv("QUIVEX_PROGRAM_DIR", folder.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", folder.file("cache").c_str(), 1);
    if (Platform::programDirectory() != folder.path()) {
      std::fprintf(stderr, "useTestProgramDirectory: the program folder was read before it could be redirected\n");
      std::abort();
    }
    return folder.path();
  }();
  return path;
}

inline std::string testSettingsDirectory() { return useTestProgramDirectory() + "/Settings"; }

// An empty "Settings" again, for tests that rely on what it holds.
inline void clearTestSettings() {
  std::filesystem::remove_all(testSettingsDirectory());
  std::filesystem::create_directories(testSettingsDirectory());
}

// The test program folder with the build's physical data ("int", "Tabulated", the
// secondary-electron table) linked into it, for tests that run real simulations. The
// data is missing when the build skipped it: check for "Tabulated" and skip.
inline const std::string& useTestProgramDirectoryWithData() {
  static const std::string& folder = []() -> const std::string& {
    const std::string& dir = useTestProgramDirectory();
    for (const char* name : {"int", "Tabulated", "SecondaryElectronDataRegion.csv"}) {
      const std::filesystem::path data = std::filesystem::path(QUIVEX_TEST_PROGRAM_DIR) / name;
      const std::filesystem::path link = std::filesystem::path(dir) / name;
      std::error_code ignored;
      if (std::filesystem::exists(data) && !std::filesystem::exists(link))
        std::filesystem::create_symlink(data, link, ignored);
    }
    return dir;
  }();
  return folder;
}
