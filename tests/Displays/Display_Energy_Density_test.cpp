/*
 * Checks what the energy-density display shows for one scan point whose own matrix differs from
 * the whole-scan matrix: which matrix it picks, the projected map and its maximum, the clipboard
 * and export text, refusing an over-long diffusion, the empty case without a simulation, and the
 * camera distance. HeadlessEnergyDisplay leaves out drawing, so only the state the display
 * computes is examined. The fixture sets the matrices and projection options before any display is
 * built, and each display reads them when it is constructed.
 */
#include "Displays/Display_Energy_Density.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "Displays/DisplayKind.h"
#include "Options/DisplaySettings.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/simulation_results.h"
#include "Sample/quivex_sample.h"
#include "Simulation/SwappableItemStruct.h"
#include "Simulation/simulation_.h"
#include "support/ScanPointTestSupport.h"
#include "support/TempDir.h"

namespace {

// Only draw is overridden, as a no-op. Construction, update, copy and export all run the real
// Display_Energy_Density code through the inherited constructors.
class HeadlessEnergyDisplay : public Display_Energy_Density {
 public:
  using Display_Energy_Density::Display_Energy_Density;
  void draw(DrawTarget&) override {}
};

// A 2 x 2 x 2 Cartesian matrix whose cell (x, y, z) holds base + 100 x + 10 y + z.
EnergyMatrix* cube(double base) {
  // The caller takes ownership by wrapping the result in a ClonePtr. With base 0 the cells run
  // from 0 to 111; cell (1,1,1) is 100 + 10 + 1 = 111, the largest.
  auto* m = new EnergyMatrix;
  m->layout = GridCartesian;
  m->nx = m->ny = m->nz = 2;
  m->size[0] = m->size[1] = m->size[2] = 20;
  m->zero();
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) m->voxels.at(i, j, k) = base + 100 * i + 10 * j + k;
  return m;
}

// Writes the matrix with the same exporter into a temporary directory and reads it back. This
// gives the text a display's export must match byte for byte.
std::string matrixText(const EnergyMatrix* matrix) {
  TempDir dir;
  exportEnergyMatrixText(dir.file("m.txt"), matrix);
  return readWholeFile(dir.file("m.txt"));
}

// One scan point with its own matrix, in a simulation whose whole-scan matrix differs.
class EnergyDisplayTest : public ::testing::Test {
 protected:
  EnergyDisplayTest()
      : scan_(newSimulationHandle(nullptr, &creator_)),
        item_(new scan_point(0, 0, 0, nullptr), 1, 1),
        lock_(nullptr, &item_) {
    // The point holds cube(0), with values 0 to 111, and the whole scan holds cube(1000), with
    // values 1000 to 1111. Every cell differs, so any mix-up shows in both the pointer and the
    // maximum.
    item_.get()->results.energyMatrix = ClonePtr<EnergyMatrix>(cube(0));
    scan_->data().results().totalEnergyMatrix = ClonePtr<EnergyMatrix>(cube(1000));
    // A flat XZ projection summed over the projected axis produces a 2-D map. The first test
    // checks that map against projectEnergyMatrix.
    options().energyByPosition.projection = ProjectionFlatXZ;
    options().energyByPosition.sumOverProjectedAxes = 1;
  }

  simulation_options& options() { return scan_->data().inForceOptions(); }
  // A null simulation falls back to the fixture's scan, so tests pass one only when they need a
  // different one. The view is always 640 x 480.
  std::unique_ptr<HeadlessEnergyDisplay> display(bool wholeScan, simulation_* simulation = nullptr,
                                                 quivex_sample* sample = nullptr) {
    return std::make_unique<HeadlessEnergyDisplay>(simulation ? simulation : scan_.get(), lock_, &options(),
                                                   sample, nullptr, &settings_, 640, 480, wholeScan);
  }

  // This member must be declared before scan_, because scan_'s initializer takes its address and
  // members are built in declaration order.
  sptest::PlainItemCreator creator_;
  std::unique_ptr<simulation_> scan_;
  SwappableItemStruct<scan_point> item_;
  // The lock is built from &item_, so it has to come after item_ in declaration order.
  ScanPointLock lock_;
  DisplaySettings settings_;
};

}  // namespace

TEST_F(EnergyDisplayTest, ShowsThePointsOwnMatrixOrTheWholeScans) {
  for (bool wholeScan : {false, true}) {
    const auto shown = display(wholeScan);
    EXPECT_EQ(shown->kind(), DisplayKind::EnergyScan);
    EXPECT_TRUE(shown->drawsAxes());
    const EnergyMatrix* expected = wholeScan ? scan_->data().results().totalEnergyMatrix.get()
                                             : item_.get()->results.energyMatrix.get();
    EXPECT_EQ(shown->matrix(), expected);

    Matrix2D map;
    // The expected map is computed independently from the same options, so the display must use
    // exactly those options and that matrix.
    const double maximum = projectEnergyMatrix(*expected, options().energyByPosition, map);
    EXPECT_EQ(shown->shown().map.values, map.values);
    EXPECT_EQ(shown->shown().maximum, maximum);
    EXPECT_FALSE(shown->shown().flatTriangles.empty());

    std::string clipboard;
    shown->copyDataToClipboard(clipboard);
    EXPECT_EQ(clipboard, shown->shown().clipboardText());

    TempDir dir;
    shown->exportData(dir.file("energy.txt"), '\n');
    EXPECT_EQ(readWholeFile(dir.file("energy.txt")), matrixText(expected));
    // Only the '\n' format writes the matrix text. With '*' no file is created, which the stream
    // check below relies on.
    shown->exportData(dir.file("other.txt"), '*');
    EXPECT_FALSE(std::ifstream(dir.file("other.txt")).good());
  }
}

TEST_F(EnergyDisplayTest, UpdateFollowsTheOptions) {
  const auto shown = display(false);
  options().energyByPosition.projection = ProjectionSum;
  options().energyByPosition.visibleEnergyFraction = 0.5;
  shown->update();
  // ProjectionSum leaves no flat map, but the maximum is still the largest cell of cube(0), 111 at
  // (1,1,1).
  EXPECT_EQ(shown->shown().maximum, 111);  // the largest cell
  EXPECT_TRUE(shown->shown().map.values.empty());
  const size_t surface = shown->shown().isoSurface.size();
  EXPECT_GT(surface, 0u);
  // A second update gives the same number of surface triangles, so the iso-surface is rebuilt
  // rather than appended to.
  shown->update();
  EXPECT_EQ(shown->shown().isoSurface.size(), surface);
}

// A diffusion the display would wait for is judged from the cells holding energy times
// the cells, before it starts: ten million cells would keep the window waiting for days.
TEST_F(EnergyDisplayTest, ADiffusionTooLongToWaitForIsRefusedBeforeItStarts) {
  quivex_sample sample;
  options().energyByPosition.diffuse = 1;
  options().energyByPosition.surfaceRecombination = 1;  // the diffused matrix needs a calculation
  // With 2 divisions, 8 cells give 8 x 8 = 64 steps, so there is no refusal. With 100 divisions,
  // 1,000,000 cells give 10^12 steps, far above the 50,000,000 limit, so the display refuses and
  // shows no matrix.
  for (int divisions : {2, 100}) {
    SCOPED_TRACE(divisions);
    auto* source = new EnergyMatrix;
    source->layout = GridCartesian;
    source->nx = source->ny = source->nz = divisions;
    source->zero();
    for (double& e : source->voxels.values) e = 1.0;
    item_.get()->results.energyMatrix = ClonePtr<EnergyMatrix>(source);
    // An empty diffused matrix, together with surface recombination on, forces the display to
    // calculate the diffusion rather than reuse a result.
    item_.get()->results.diffusedEnergyMatrix = ClonePtr<DiffusedEnergyMatrix>(new DiffusedEnergyMatrix());
    const auto shown = display(false, nullptr, &sample);
    if (divisions == 2) {
      EXPECT_EQ(shown->shown().refusal, "");
      continue;
    }
    EXPECT_EQ(shown->matrix(), nullptr);
    EXPECT_EQ(shown->shown().refusal,
              "Diffusing the energy of 1000000 cells into 1000000 would take 1000000000000 steps; at most 50000000 "
              "are taken while the display waits. Use fewer divisions of the energy grid.");
  }
}

// Without a simulation nothing is shown: the title alone to copy, an empty export.
TEST_F(EnergyDisplayTest, NothingToShowWithoutASimulation) {
  HeadlessEnergyDisplay shown(nullptr, lock_, &options(), nullptr, nullptr, &settings_, 640, 480, false);
  EXPECT_EQ(shown.matrix(), nullptr);
  std::string clipboard;
  shown.copyDataToClipboard(clipboard);
  EXPECT_EQ(clipboard, "Energy Distribution\n");
  TempDir dir;
  shown.exportData(dir.file("energy.txt"), '\n');
  EXPECT_EQ(readWholeFile(dir.file("energy.txt")), "");
}

TEST_F(EnergyDisplayTest, CameraStandsOffByTheSampleSize) {
  // With no sample, the eye distance is 100.
  EXPECT_EQ(display(false)->camera().eyeTranslation[2], 100);  // no sample: the reset distance
  // A box 20 wide and 20 deep. The expected distance is taken from the tree's own size rather than
  // a literal, so it follows however size() measures the box.
  auto sample = sptest::boxSample({sptest::Box{{-10, -10, 0}, {10, 10, 20}, 1, 2}});
  ASSERT_TRUE(sample->tree);
  const auto shown = display(false, nullptr, sample.get());
  EXPECT_DOUBLE_EQ(shown->camera().eyeTranslation[2], sample->tree->size() / 1.5);
  EXPECT_EQ(shown->camera().projectionMode, 0);
}
