/*
 * Checks that an export of absorbed energy with diffusion starts a diffusion calculation for each
 * done point whose diffused matrix was never computed. The export must wait for all of those
 * calculations before writing its table, and a second export must start none of them once the
 * results are current. The test runs once with the points in memory and once with a swap manager,
 * where holds and releases must pair up. GatedItemCreator counts the items it creates and keeps
 * them from finishing until its gate opens.
 */
#include "Script/FinishDiffusedEnergy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "IntensityExportTestSupport.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/EnergyMatrix.h"
#include "Script/QuivexScriptIntensityExport.h"
#include "Threads/ThreadTestSupport.h"
#include "Threads/ThreadableItem.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

static const std::string& kProgramDir = useTestProgramDirectory();

using simtest::GatedItemCreator;

// Done points with deposited energy whose diffused matrices were never computed.
void addPointsWithEnergy(exporttest::FakeSimulation& sim, int count) {
  for (int i = 0; i < count; ++i) {
    scan_point& p = sim.add(10.0 * i, 0, 0, 0);
    p.hasResults = true;
    p.results.energyMatrix.reset(new EnergyMatrix(sim.owner.options, 0, 0, 0));
    p.results.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(sim.owner.options, 0, 0, 0));
    // Every energy voxel of point i is 1 + i, so the three points give different values.
    for (double& cell : p.results.energyMatrix->voxels.values) cell = 1.0 + i;
  }
}

TEST(FinishDiffusedEnergy, TheExportWaitsForEveryCalculationItStarted) {
  clearTestSettings();
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "in memory");
    TempDir dir;
    exporttest::Entries entries;
    exporttest::FakeSimulation& sim = entries.add("d.qvx");
    sim.swapManager = swapped;
    addPointsWithEnergy(sim, 3);
    sim.add(30, 0, 0, 0).state = ScanPointRunning;  // not done: no calculation, no line
    auto* creator = new GatedItemCreator();
    // The simulation's creator slot now owns the gated creator; the raw pointer is kept for
    // counting items and opening the gate.
    sim.owner.creator.reset(creator);

    QuivexScriptCommandExport command;
    command.type = IntensityAbsorbedEnergyWithDiffusion;
    command.path = exporttest::literal(dir.file("e.txt"));
    std::atomic<bool> returned{false};
    // The export runs on its own thread so the test can see it still blocked while the gate is
    // shut.
    std::thread exporter([&] {
      exportIntensity(command, entries.list, entries.resolver(), nullptr);
      returned = true;
    });
    // All three calculations start side by side, and the export waits for them.
    ASSERT_TRUE(simtest::eventually([&] { return creator->created.load() == 3; }));
    EXPECT_FALSE(returned.load()) << "returned while calculations were running";
    // Opening the gate lets the calculations finish, so the export can write its table and return.
    creator->gate.open();
    exporter.join();

    std::ostringstream expected;
    expected << "Pos X\tPos Y\tPos Z\tAbsorbed Energy with diffusion\n";
    for (int i = 0; i < 3; ++i) {
      scan_point& p = *sim.points[i];
      EXPECT_FALSE(p.diffusionGate.isBusy()) << i;
      // Expected lines use the values the calculations left, at x = 0, 10 and 20; the running
      // point adds no line.
      const double value = p.results.absorbedEnergyWithDiffusionStrict(sim.owner);
      EXPECT_GT(value, 0.0) << i;
      expected << 10.0 * i << "\t0\t0\t" << value << "\n";
    }
    const std::string first = readWholeFile(dir.file("e.txt"));
    EXPECT_EQ(first, expected.str());
    // Every hold on a point is matched by a release.
    EXPECT_EQ(sim.holds, sim.releases);
    if (swapped) {
      EXPECT_EQ(sim.holds, 3) << "each started point is held while its calculation starts";
    }

    // Up to date now: a second export starts nothing and writes the same table.
    exportIntensity(command, entries.list, entries.resolver(), nullptr);
    EXPECT_EQ(creator->created.load(), 3);
    EXPECT_EQ(readWholeFile(dir.file("e.txt")), first);
  }
}

}  // namespace
