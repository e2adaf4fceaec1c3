// A 3DS file imported through the program's windows under the virtual display: the
// new-simulation wizard's layer window opens the create-sample window, whose import
// command (hidden from its menu in this build, still routed) reads a gold cube; the
// cube's inside is made gold, the wizard finishes and a run of it ends with electrons
// scattered back by the cube.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Dialogs/ThreeDSFixture.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "SampleObjects/MeshObject.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The value of the dump line that starts with prefix; empty when there is none.
std::string dumpValue(const std::string& dump, const std::string& prefix) {
  std::istringstream in(readWholeFile(dump));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return std::string();
}

std::vector<std::string> treeNodes(const std::string& dump) {
  std::vector<std::string> nodes;
  std::istringstream in(readWholeFile(dump));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("node ", 0) == 0) nodes.push_back(line.substr(5));
  return nodes;
}

// The one mesh of a sample, or null when the sample holds anything else.
const MeshObject* onlyMesh(const quivex_sample& sample) {
  if (sample.objects.size() != 1) return nullptr;
  return dynamic_cast<const MeshObject*>(sample.objects.begin()->second.get());
}

void expectTheGoldCube(const quivex_sample& sample, const std::string& where) {
  const MeshObject* mesh = onlyMesh(sample);
  ASSERT_NE(mesh, nullptr) << where;
  EXPECT_EQ(mesh->name, "Au") << where;
  EXPECT_EQ(mesh->regionName, "Au") << where;
  ASSERT_EQ(mesh->triangles.size(), 12u) << where;
  // The file's z is negated: the cube lies under the surface, its top face at z = 0.
  double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
  for (const CTriangle& triangle : mesh->triangles)
    for (const Vector3& v : {triangle.p0, triangle.p1, triangle.p2})
      for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], v[axis]);
        high[axis] = std::max(high[axis], v[axis]);
      }
  EXPECT_EQ((std::vector<double>(low, low + 3)), (std::vector<double>{-10000, -10000, 0})) << where;
  EXPECT_EQ((std::vector<double>(high, high + 3)), (std::vector<double>{10000, 10000, 20000})) << where;
}

class WinquivexImport3ds : public WinquivexRunTest {};

TEST_F(WinquivexImport3ds, TheImportedCubeJoinsTheSampleAndARunOfItFinishes) {
  using namespace threeds;
  // A 20 um cube of gold whose top face becomes the surface: 20 keV electrons stay in it.
  const std::string cube3ds =
      dir.write("cube.3ds", file(material("Au") + cube(20000.0f, "Au", -10000.0f, -10000.0f, -20000.0f)));
  // The create-sample window after the import, kept for people when asked.
  const char* keep = std::getenv("QUIVEX_GUI_SHOTS");
  const std::string shot = (keep ? std::string(keep) : dir.path()) + "/create-sample-imported.png";

  ASSERT_EQ(runProgram(dir,
                       {"answer no",  // "Begin Simulation?" as the wizard ends: the Run command starts it
                        "command 57600", "window Edit Layers", "press 1240", "window Create Sample",
                        "file " + cube3ds, "menu 32841", "dialog-shot " + shot,
                        // The window's own Save writes the working sample as it stands.
                        "file " + dir.file("imported.sam"), "menu 32844", "press ok",
                        // The cube's inside made gold through the composition window.
                        "window Edit Layers", "activate Au Inside", "window", "type 1001 Au", "press ok",
                        "window Edit Layers", "press 1143",
                        // The microscope page: 200 electrons of 20 keV, then "Finish" and the
                        // notice that changes count from the next run.
                        "window", "type 1058 200", "type 1055 20", "press 1144", "press ok",
                        "command 32774", "wait-finished 120", "select Untitled [20.00 KeV]",
                        "dump " + dir.file("finished.txt"), "file " + dir.file("ran.qvx"), "command 57604", "exit"},
                       "nosplash"),
            0)
      << log();

  quivex_simulator simulator(&ui, true);
  SimulatorFactory<quivex_simulator> factory(simulator);
  {
    SCOPED_TRACE("the sample saved from the create-sample window");
    quivex_sample imported;
    quivex_simulator_rw(factory).loadSampleFile(dir.file("imported.sam"), imported);
    expectTheGoldCube(imported, "imported.sam");
  }

  const std::string finished = dir.file("finished.txt");
  EXPECT_EQ(dumpValue(finished, "pane5 "), "Progress: 100.0%");
  const std::vector<std::string> nodes = treeNodes(finished);
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes[0], "Untitled [20.00 KeV] *");
  // Electrons came back out of the gold: the cube was in the run's sample. Bulk gold
  // gives about 0.5 at 20 keV.
  const std::string backscatter = dumpValue(finished, "pane1 Backscattering Coefficient: ");
  ASSERT_FALSE(backscatter.empty()) << readWholeFile(finished);
  EXPECT_GT(std::stod(backscatter), 0.25);
  EXPECT_LT(std::stod(backscatter), 0.7);

  std::vector<simulation_*> opened;
  quivex_simulator_rw(factory).open(dir.file("ran.qvx"), ".qvx", opened);
  ASSERT_EQ(opened.size(), 1u);
  simtest::SimulationPtr ran(opened[0], simtest::SimulationDeleter{&simulator});
  expectTheGoldCube(ran->data().inForceSample(), "ran.qvx");
  bool goldInside = false;
  for (const auto& entry : ran->data().inForceSample().regions) {
    const Region_Info& region = *entry.second;
    if (region.name == "Au Inside")
      goldInside = region.elements.size() == 1 && region.elements[0]->symbolText() == "Au";
  }
  EXPECT_TRUE(goldInside);
}

}  // namespace
