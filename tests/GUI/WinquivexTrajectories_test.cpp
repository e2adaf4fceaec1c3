// The GUI program showing the trajectories kept by a run: the run is made and saved
// here, the program opens it (its root node shows the first scan point's trajectories)
// and exports the display's picture, which must hold the coloured trajectories.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/image.h>

#include "Options/OptionsRuntime.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;


class WinquivexTrajectories : public WinquivexRunTest {
 protected:
  // The example run on two points with every trajectory kept, saved as "kept.qvx".
  std::string makeRunWithKeptTrajectories() {
    return saveExampleRun("kept.qvx", true, [](simulation_data& data) {
      data.definedOptions().microscope.electronCount = 30;
      data.definedPositions = {{0, 0, 0}, {20, 0, 0}};
    });
  }

  // The program on script, in a program folder of its own with the build's data.
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, ""); }
};

// The program registers the trajectory display at start-up: the root node shows the
// kept trajectories, not the blank display.
TEST_F(WinquivexTrajectories, TheRootNodeShowsTheKeptTrajectories) {
  const std::string kept = makeRunWithKeptTrajectories();
  ASSERT_TRUE(fs::exists(kept));
  // 32958: "Export Display" of the selected root node, as a bitmap.
  ASSERT_EQ(run({"file " + kept, "command 57601", "shot " + dir.file("frame.png"), "file " + dir.file("view"),
                 "command 32958", "exit"}),
            0)
      << readWholeFile(dir.file("stderr.txt"));

  wxImage view;
  ASSERT_TRUE(view.LoadFile(dir.file("view.bmp"), wxBITMAP_TYPE_BMP));
  EXPECT_GT(view.GetWidth(), 100);
  EXPECT_GE(chromaticPixels(view), 200);
  if (const char* keep = std::getenv("QUIVEX_GUI_SHOTS")) {
    view.SaveFile(std::string(keep) + "/trajectories-view.png", wxBITMAP_TYPE_PNG);
    std::error_code ignored;
    fs::copy_file(dir.file("frame.png"), fs::path(keep) / "trajectories-frame.png",
                  fs::copy_options::overwrite_existing, ignored);
  }
}

}  // namespace
