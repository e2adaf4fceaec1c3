// The project configured without the GUI, as on a server without a display: the engine,
// the console programs and the GUI's neutral core with their tests, and nothing that
// needs wx, OpenGL, OSMesa or an X server.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/CommandRun.h"
#include "support/TempDir.h"

TEST(ConsoleOnlyBuild, ConfiguresWithItsTestsAndLinksNothingOfTheGui) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string build = dir.file("build");
  const CommandRun configured =
      runCommand(std::string("'") + QUIVEX_TEST_CMAKE_COMMAND + "' -G '" + QUIVEX_TEST_CMAKE_GENERATOR +
                 "' -DCMAKE_CXX_COMPILER='" + QUIVEX_TEST_CXX_COMPILER + "' -DQUIVEX_BUILD_GUI=OFF -DQUIVEX_BUILD_DATA=OFF" +
                 " -S '" + QUIVEX_TEST_SOURCE_DIR + "' -B '" + build + "' 2>&1");
  ASSERT_EQ(configured.status, 0) << configured.output;

  // The test programs (not built yet, each stands as one test), by folder.
  const CommandRun listed =
      runCommand("cd '" + build + "' && '" + QUIVEX_TEST_CTEST_COMMAND + "' -N 2>/dev/null | grep -o 'test_[A-Za-z_]*_NOT_BUILT'");
  std::set<std::string> programs;
  std::istringstream names(listed.output);
  for (std::string name; names >> name;) programs.insert(name.substr(5, name.size() - 15));
  for (const char* folder : {"Application", "Dialogs", "Displays", "Program", "Script", "Simulation", "tools"})
    EXPECT_EQ(programs.count(folder), 1u) << folder << " in " << listed.output;
  for (const char* folder : {"GUI", "DisplaysGL"}) EXPECT_EQ(programs.count(folder), 0u) << folder;

  // No link line of the tree names a library of the GUI's.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(build)) {
    const std::string name = entry.path().filename().string();
    if (name != "link.txt" && name != "build.ninja") continue;
    const std::string text = readWholeFile(entry.path().string());
    for (const char* library : {"wx_gtk", "wx_base", "libGL", "libOSMesa", "libftgl", "libX11", "quivex_wx", "quivex_gl"})
      EXPECT_EQ(text.find(library), std::string::npos) << library << " in " << entry.path();
  }
}
