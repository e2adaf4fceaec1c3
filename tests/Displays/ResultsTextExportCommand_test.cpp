// "Export Data" of the trajectory display without its windows: the selection file,
// the dialog's answer, and what is left on disk after OK, Cancel and failures.

#include "Displays/ResultsTextExportCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "Displays/ResultsTextExportFixture.h"
#include "Displays/TextExportOptionsFile.h"
#include "Simulation/ScanPointCalculator.h"
#include "Simulation/SimulatorTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/FolderEntries.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

namespace fs = std::filesystem;
using namespace rtexport;

class ExportCommand : public testing::Test {
 protected:
  ExportCommand() {
    scan_point& point = fixture.addPoint(0, 0);
    // Enough collisions that the export is several times larger than the options file.
    electron_trajectory& trajectory = fixture.addTrajectory(point, TrajectoryBackscattered, {});
    for (int i = 0; i < 200; ++i) addCollision(trajectory, {0, 0, double(i), 1, 0}, fixture.copper());
    runtime.keepTrajectoriesMode = KeepAll;
  }

  std::string optionsPath() const { return settings.file(kTextExportOptionsFileName); }
  std::string target() const { return work.file("export.dat"); }

  bool run(const TextExportOptionsEditor& editor) {
    return exportResultsTextFile(settings.path(), editor, fixture.simulation(), target(), runtime);
  }

  std::string expectedExport(const TextExportOptions& options) {
    std::ostringstream out;
    exportResultsAsText(fixture.simulation(), options, out, runtime);
    return out.str();
  }

  FixtureSimulation fixture;
  OptionsRuntime runtime;
  TempDir settings;
  TempDir work;
};

TEST_F(ExportCommand, CancelLeavesEveryFileAsItWas) {
  auto cancel = [](TextExportOptions& options) {
    options.collisions = 0;
    return false;
  };
  EXPECT_FALSE(run(cancel));
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_FALSE(fs::exists(optionsPath()));

  TextExportOptions stored;
  stored.scanPoint = 0x3;
  ASSERT_EQ(writeTextExportOptions(optionsPath(), stored), "");
  const std::string storedBytes = readWholeFile(optionsPath());
  work.write("export.dat", "an earlier export\n");
  EXPECT_FALSE(run(cancel));
  EXPECT_EQ(readWholeFile(target()), "an earlier export\n");
  EXPECT_EQ(readWholeFile(optionsPath()), storedBytes);
  EXPECT_EQ(folderEntries(work.path()).size(), 1u);
}

TEST_F(ExportCommand, OkKeepsTheSelectionAndWritesTheExportOfIt) {
  TextExportOptions seen = noMasks();
  TextExportOptions chosen;
  auto ok = [&](TextExportOptions& options) {
    seen = options;
    options.trajectories = 0x200;
    options.scanPoint = 0x1FFF;
    chosen = options;
    return true;
  };
  // No options file: the dialog opens on the defaults.
  EXPECT_TRUE(run(ok));
  const TextExportOptions defaults;
  EXPECT_EQ(std::memcmp(&seen, &defaults, sizeof seen), 0);
  EXPECT_EQ(splitLines(readWholeFile(optionsPath())).size(), 95u);
  TextExportOptions reread;
  readTextExportOptions(optionsPath(), reread);
  EXPECT_EQ(reread.trajectories, 0x200u);
  // 0x2000 and 0x4000 have no key: they keep the default of the record read into.
  EXPECT_EQ(reread.scanPoint, 0x7FFFu);
  EXPECT_EQ(readWholeFile(target()), expectedExport(chosen));

  // The next export opens on what was kept, and replaces the old export.
  EXPECT_TRUE(run([&](TextExportOptions& options) {
    seen = options;
    options.collisions = 0;
    return true;
  }));
  EXPECT_EQ(seen.trajectories, 0x200u);
  EXPECT_EQ(seen.scanPoint, 0x7FFFu);
  seen.collisions = 0;
  EXPECT_EQ(readWholeFile(target()), expectedExport(seen));
}

TEST_F(ExportCommand, AFailedExportSaysTheSystemsReasonAndLeavesTheOldFile) {
  auto ok = [](TextExportOptions&) { return true; };
  work.write("export.dat", "an earlier export\n");
  {
    // Room for the options file, not for the export.
    FileSizeLimit limit(4000);
    try {
      run(ok);
      ADD_FAILURE() << "no error";
    } catch (const quivex_error& error) {
      EXPECT_EQ(error.code, ErrorFileWrite);
      EXPECT_EQ(error.detail, "the file could not be written: \"" + target() + "\" (File too large)");
    }
  }
  EXPECT_EQ(readWholeFile(target()), "an earlier export\n");
  EXPECT_EQ(folderEntries(work.path()).size(), 1u);
  // The selection was confirmed: it is kept all the same.
  EXPECT_TRUE(fs::exists(optionsPath()));

  const std::string nowhere = work.file("no such folder/export.dat");
  try {
    exportResultsTextFile(settings.path(), ok, fixture.simulation(), nowhere, runtime);
    ADD_FAILURE() << "no error";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.code, ErrorFileWrite);
    EXPECT_EQ(error.detail, "the file could not be written: \"" + nowhere + "\" (No such file or directory)");
  }
  EXPECT_FALSE(fs::exists(work.file("no such folder")));
}

// A paused worker sleeps holding its point's mutex: the export must neither wait for
// it nor recount the point under it.
using PausedSimulation = simtest::Simulator;

TEST_F(PausedSimulation, ExportReturnsWithoutWaitingForTheWorkers) {
  for (bool swap : {false, true}) {
    SCOPED_TRACE(testing::Message() << "swap " << swap);
    fs::remove_all(simtest::tempRoot());
    quivex_simulator simulator(&ui, swap);
    simulator.runtimeOptions().keepTrajectoriesMode = KeepDisplayedOnly;
    simtest::SimulationPtr simulation = simtest::newSimulation(simulator);
    simtest::prepareRun(*simulation, simtest::line(2), simtest::kEndless);
    simulation->data().inForceOptions().adf.keepAngles = 1;
    simulation->data().inForceOptions().adf.minAngle = 0.0;
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(simtest::somePointRuns(*simulation));
    simulation->setState(SimulationPaused);
    // Until every worker on a point has finished its electron and sleeps.
    ASSERT_TRUE(simtest::eventually([&] {
      int running = 0;
      simulation->forEachScanPointUnlocked(
          [&running](scan_point& point) { running += point.state.load() == ScanPointRunning ? 1 : 0; });
      return running > 0 && ScanPointCalculator::pausedWorkerCount() == running;
    }));

    TempDir folder;
    TextExportOptions chosen;
    chosen.scanPoint = 0x1FFF;
    chosen.trajectories = 0x200;
    const std::string path = folder.file("paused.dat");
    callGuarded("the export of a paused simulation", [&] {
      exportResultsTextFile(
          folder.path(), [&](TextExportOptions& o) { return o = chosen, true; }, *simulation, path,
          simulator.runtimeOptions());
    });
    EXPECT_NE(readWholeFile(path).find(quoted("Scan Point") + "\t1"), std::string::npos);
    simulator.stopSimulation(simulation.get());
  }
}

}  // namespace
