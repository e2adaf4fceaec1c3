#pragma once
// What the program tests read back from a scripted run of the GUI program: the lines
// of its dumps, its screenshots (not blank, ink inside the main view), and a fixture
// for tests that make a run through the engine and open it in the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <wx/image.h>

#include "GUI/WinquivexProgram.h"
#include "Options/OptionsRuntime.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "support/TempDir.h"

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Lines of a dump that start with prefix, prefix removed.
inline std::vector<std::string> dumpLines(const std::string& dump, const std::string& prefix) {
  std::vector<std::string> result;
  for (const std::string& line : lines(readWholeFile(dump)))
    if (line.rfind(prefix, 0) == 0) result.push_back(line.substr(prefix.size()));
  return result;
}

// Copies a shot into the folder QUIVEX_GUI_SHOTS names, for people to look at, under
// the running test's name.
inline void keepShot(const std::string& png) {
  const char* keep = std::getenv("QUIVEX_GUI_SHOTS");
  if (!keep) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::error_code ignored;
  std::filesystem::copy_file(
      png, std::filesystem::path(keep) / (std::string(test->name()) + "-" + std::filesystem::path(png).filename().string()),
      std::filesystem::copy_options::overwrite_existing, ignored);
}

// A screenshot that shows a window: many colours, not one flat fill.
inline void expectNotBlank(const std::string& png, std::size_t leastColours = 20) {
  ASSERT_TRUE(std::filesystem::exists(png)) << png;
  wxImage image;
  ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG)) << png;
  std::set<unsigned> colours;
  const unsigned char* rgb = image.GetData();
  for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
    colours.insert(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  EXPECT_GE(colours.size(), leastColours) << png;
  keepShot(png);
}

// Pixels of a picture whose red, green and blue differ: the blank display is black and
// white, the sample and the axes are grey, so only drawn trajectories count.
inline int chromaticPixels(const wxImage& image) {
  int count = 0;
  const unsigned char* rgb = image.GetData();
  for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
    if (rgb[0] != rgb[1] || rgb[1] != rgb[2]) ++count;
  return count;
}

// What the main view of a frame shot holds, a few pixels in from its edge so that the
// view's own border does not count. The dump gives the view's place in the shot.
struct ViewInk {
  std::size_t dark = 0;     // axes, curves, text
  std::size_t colours = 0;  // distinct colours: 1 or 2 for the blank display
};

inline ViewInk inkInView(const std::string& png, const std::string& dump) {
  ViewInk ink;
  const std::vector<std::string> view = dumpLines(dump, "view ");
  if (view.size() != 1) return ink;
  int x = 0, y = 0, w = 0, h = 0;
  std::istringstream(view[0]) >> x >> y >> w >> h;
  wxImage image;
  if (!image.LoadFile(png, wxBITMAP_TYPE_PNG)) return ink;
  constexpr int kInset = 4;
  std::set<unsigned> colours;
  for (int row = y + kInset; row < std::min(y + h - kInset, image.GetHeight()); ++row)
    for (int column = x + kInset; column < std::min(x + w - kInset, image.GetWidth()); ++column) {
      const unsigned char r = image.GetRed(column, row), g = image.GetGreen(column, row), b = image.GetBlue(column, row);
      if (std::max({r, g, b}) < 80) ++ink.dark;
      colours.insert(r << 16 | g << 8 | b);
    }
  ink.colours = colours.size();
  return ink;
}

inline std::size_t darkPixelsInView(const std::string& png, const std::string& dump) {
  return inkInView(png, dump).dark;
}

// Tests that make a run through the engine, save it and open it in the program: the
// engine reads the build's physical data through the test's program folder.
class WinquivexRunTest : public simtest::Simulator {
 protected:
  void SetUp() override {
    simtest::Simulator::SetUp();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!linkPhysicalData(simtest::programDir())) GTEST_SKIP() << "physical data not built";
  }

  std::string log() { return readWholeFile(dir.file("stderr.txt")); }

  // The copper example run through the engine once adjust has set its defined options
  // and positions, shown to look (when given) and saved in dir as name (".qvx").
  std::string saveExampleRun(const std::string& name, bool keepAllTrajectories,
                             const std::function<void(simulation_data&)>& adjust,
                             const std::function<void(simulation_&)>& look = {}) {
    quivex_simulator simulator(&ui, true);
    if (keepAllTrajectories) simulator.runtimeOptions().keepTrajectoriesMode = KeepAll;
    simtest::SimulationPtr simulation = openExample(simulator);
    if (!simulation) return "";
    adjust(simulation->data());
    simulation->applyDefinedSettings();
    const quivex_error result = simulator.runSimulation(simulation.get());
    EXPECT_EQ(result.code, ErrorNone) << result.detail;
    EXPECT_TRUE(simtest::leavesTheLauncher(simulator));
    if (look) look(*simulation);
    return saveInDir(simulator, *simulation, name, ".qvx");
  }

  // The copper example with as many electrons as given, saved (not run) in dir as name
  // (".sim").
  std::string saveExampleSimulation(const std::string& name, int electrons) {
    return saveExampleSimulation(name, [electrons](simulation_data& data) {
      data.definedOptions().microscope.electronCount = electrons;
    });
  }
  // The copper example once adjust has set its defined settings, saved (not run) in dir
  // as name (".sim").
  std::string saveExampleSimulation(const std::string& name, const std::function<void(simulation_data&)>& adjust) {
    quivex_simulator simulator(&ui, false);
    simtest::SimulationPtr simulation = openExample(simulator);
    if (!simulation) return "";
    adjust(simulation->data());
    return saveInDir(simulator, *simulation, name, ".sim");
  }

  TempDir dir;

 private:
  // The copper example's simulation, made by simulator; null when it could not be read.
  simtest::SimulationPtr openExample(quivex_simulator& simulator) {
    SimulatorFactory<quivex_simulator> factory(simulator);
    std::vector<simulation_*> opened;
    quivex_simulator_rw(factory).open(std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim", ".sim",
                                      opened);
    EXPECT_EQ(opened.size(), 1u);
    return simtest::SimulationPtr(opened.empty() ? nullptr : opened.at(0), simtest::SimulationDeleter{&simulator});
  }

  std::string saveInDir(quivex_simulator& simulator, simulation_& simulation, const std::string& name,
                        const std::string& extension) {
    SimulatorFactory<quivex_simulator> factory(simulator);
    const std::string path = dir.file(name);
    quivex_simulator_rw(factory).save({&simulation}, path, extension);
    return path;
  }
};
