// What a run will keep, estimated from the settings before it, against what its
// results hold after it as the copy estimate counts them: the figure a RANGE
// command refuses by must not be far from what the runs then take. And the simulator
// judging a run by it: refused when it cannot fit, its kept trajectories held within
// the room judged for them, the room of runs going counted as taken.

#include "Simulation/SimulationMemory.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Base/Utilities.h"
#include "Options/OptionsRuntime.h"
#include "Platform/AvailableMemory.h"
#include "Simulation/ScanPointCalculator.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SwapHolder.h"
#include "Simulation/SwapManagerThread.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_data.h"
#include "support/AddressSpaceLimit.h"
#include "support/FreedBlocks.h"
#include "support/TempDir.h"
#include "SimulatorTestSupport.h"

using namespace simtest;

namespace {

// The address space the process has mapped (VmSize).
std::uint64_t mappedBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// The bytes a figure of memorySizeText stands for ("941 MB", "1.2 GB", "12 KB").
double sizeTextBytes(const std::string& text) {
  std::istringstream words(text);
  double value = 0.0;
  std::string unit;
  words >> value >> unit;
  if (unit == "GB") return value * 1073741824.0;
  if (unit == "MB") return value * 1048576.0;
  if (unit == "KB") return value * 1024.0;
  return value;
}

}  // namespace

// The sizes follow from the settings; a kept trajectory's points are estimated, and
// about as many as a 20 keV electron in carbon makes.
TEST_F(Simulator, ARunKeepsAboutWhatItsEstimateSaidBeforeIt) {
  const struct {
    const char* name;
    int32_t perPoint;
    int32_t byPosition;
    int32_t keepMode;
    double energy;
    double tolerance;
  } cases[] = {
      {"the simulation's matrices only", 0, 0, KeepNone, 2, 0.05},
      {"point matrices released after each point", 0, 1, KeepNone, 2, 0.05},
      {"point distributions kept", 1, 0, KeepNone, 2, 0.05},
      {"point matrices and distributions kept", 1, 1, KeepNone, 2, 0.05},
      {"every trajectory kept", 0, 0, KeepAll, 20, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quivex_simulator simulator(&ui, false);
    simulator.setMaxNbOfThread(2);
    simulator.runtimeOptions().keepTrajectoriesMode = c.keepMode;
    SimulationPtr simulation = newSimulation(simulator);
    prepareRun(*simulation, line(4), 50);
    simulation_options& options = simulation->data().definedOptions();
    options.microscope.beamEnergy = c.energy;
    for (int32_t& n : options.distributions.cartesianDivisions) n = 40;
    options.distributions.energyByPositionEnabled = c.byPosition;
    options.microscope.keepPointDistributions = c.perPoint;
    simulation->applyDefinedSettings();

    const RunMemoryEstimate estimate = estimateRunBytes(*simulation, simulator.runtimeOptions(), false);
    const double before = static_cast<double>(estimateCopyBytes(*simulation));
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(leavesTheLauncher(simulator));
    const double kept = static_cast<double>(estimateCopyBytes(*simulation)) - before;
    EXPECT_NEAR(estimate.kept, kept, c.tolerance * kept);
    // Two threads each hold a point's distributions, and its matrices when it makes them.
    const double pointMatrices = c.byPosition ? 2.0 * 8.0 * 40 * 40 * 40 : 0.0;
    EXPECT_GE(estimate.working, 2 * pointMatrices);
    EXPECT_LT(estimate.working, 2 * pointMatrices + 2 * 200000.0);
  }
}

// The least a results file of the run holds, judged before it, against the results part
// of the file saved after it (the file less what a settings file of the same simulation
// holds: its header, sample, options and positions come first and are not estimated):
// never more (a run it refuses could not have been saved under the file-size limit), and
// nearly all of it when matrices, distributions and the detector's histogram make it.
// Kept trajectories are not counted.
TEST_F(Simulator, AResultsFileHoldsAtLeastWhatItsEstimateSaidBeforeTheRun) {
  const struct {
    const char* name;
    int32_t perPoint;
    int32_t byPosition;
    int32_t histogramBins;
    int32_t keepMode;
    bool swapped;
  } cases[] = {
      {"the simulation's matrices only", 0, 0, 0, KeepNone, false},
      {"point matrices released after each point", 0, 1, 0, KeepNone, false},
      {"point distributions kept", 1, 0, 0, KeepNone, false},
      {"point matrices and distributions kept", 1, 1, 0, KeepNone, false},
      {"point matrices kept in swap files", 1, 1, 0, KeepNone, true},
      {"the detector's histogram", 0, 0, 20000, KeepNone, false},
      {"every trajectory kept", 1, 1, 0, KeepAll, false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quivex_simulator simulator(&ui, c.swapped);
    if (c.swapped) simulator.swapHolder()->thread->setBudget(1);
    simulator.runtimeOptions().keepTrajectoriesMode = c.keepMode;
    SimulationPtr simulation = newSimulation(simulator);
    prepareRun(*simulation, line(4), 50);
    simulation_options& options = simulation->data().definedOptions();
    for (int32_t& n : options.distributions.cartesianDivisions) n = 40;
    options.distributions.energyByPositionEnabled = c.byPosition;
    options.microscope.keepPointDistributions = c.perPoint;
    options.adf.enabled = c.histogramBins > 0;
    options.adf.keepAngles = c.histogramBins > 0;
    options.adf.maxKeptAngles = c.histogramBins;
    simulation->applyDefinedSettings();

    const double least = estimateRunBytes(*simulation, simulator.runtimeOptions(), c.swapped).leastFileBytes;
    SimulatorFactory<quivex_simulator> factory(simulator);
    quivex_simulator_rw(factory).save({simulation.get()}, dir.file("settings.sim"), "sim");
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(leavesTheLauncher(simulator));
    quivex_simulator_rw(factory).save({simulation.get()}, dir.file("run.qvx"), "qvx");
    const double saved = static_cast<double>(std::filesystem::file_size(dir.file("run.qvx")));
    const double settings = static_cast<double>(std::filesystem::file_size(dir.file("settings.sim")));
    const double results = saved - settings;
    EXPECT_LE(least, results);
    if (c.keepMode == KeepNone) {
      EXPECT_GE(least, 0.99 * results);
    }
  }
}

namespace {

// The room a run of simulation needs besides its kept trajectories, plus `trajectories`
// bytes for those: what the judgement leaves them (three quarters of the rest).
Platform::MemoryRoom roomLeaving(quivex_simulator& simulator, const simulation_& simulation, double trajectories) {
  const RunMemoryEstimate e = estimateRunBytes(simulation, simulator.runtimeOptions(), false);
  const double rest = e.kept - e.trajectoryBytes + e.working;
  return {static_cast<std::uint64_t>(rest + trajectories / 0.75), std::nullopt};
}

double keptBytes(simulation_& simulation) {
  double bytes = 0.0;
  simulation.forEachScanPointUnlocked([&bytes](scan_point& point) {
    for (const electron_trajectory* trajectory : point.keptTrajectories)
      bytes += static_cast<double>(keptTrajectoryBytes(*trajectory));
  });
  return bytes;
}

}  // namespace

// Every trajectory of 2 x 500 electrons kept in a room of 1 MB for them: the run keeps
// the first ones within it, calculates every electron, finishes, and tells the front end
// how many it kept.
TEST_F(Simulator, ARunKeepsTrajectoriesWithinTheRoomJudgedForThemAndSaysSo) {
  quivex_simulator simulator(&ui, false);
  simulator.runtimeOptions().keepTrajectoriesMode = KeepAll;
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(2), 500);
  simulator.setMemoryRoomForTesting(roomLeaving(simulator, *simulation, 1024 * 1024));
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  std::size_t kept = 0;
  simulation->forEachScanPointUnlocked([&kept](scan_point& point) {
    EXPECT_EQ(point.electronsDone.load(), 500);
    kept += point.keptTrajectories.size();
  });
  EXPECT_GT(kept, 50u);
  EXPECT_LT(kept, 1000u);
  EXPECT_LE(keptBytes(*simulation), 1024 * 1024);
  const std::string report = simulation->data().trajectoryReport();
  EXPECT_EQ(report, "The trajectories kept filled the 1 MB of memory left for them when the run started: " +
                        std::to_string(kept) + " were kept, " + std::to_string(1000 - kept) +
                        " more were not; the results count every electron.");
  const auto told = ui.told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].caption, "Warning");
  EXPECT_EQ(told[0].text, report);
}

// A run whose results cannot fit is refused with the reason, and the simulation stays
// as it was.
TEST_F(Simulator, ARunThatCannotFitIsRefusedWithTheReason) {
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(2), 500);
  simulator.setMemoryRoomForTesting(Platform::MemoryRoom{100 * 1024, std::nullopt});
  const quivex_error refused = simulator.judgeRunMemory({simulation.get()}, RunSettings::InForce, RunOrder::Alone);
  EXPECT_EQ(refused.code, ErrorMemoryAllocation);
  EXPECT_EQ(refused.detail.rfind("The run would need at least ", 0), 0u) << refused.detail;
  EXPECT_NE(refused.detail.find("2 scan point(s) of 500 electron(s), keeping 200 trajectories"), std::string::npos)
      << refused.detail;
  EXPECT_NE(refused.detail.find("; 100 KB are available. "), std::string::npos) << refused.detail;
  EXPECT_EQ(simulation->getState(), SimulationNotStarted);
  EXPECT_EQ(simulation->scanPointCount(), 0u);
}

// Under an address-space limit, blocks freed between others that live on (a closed
// simulation's trajectories) stay mapped: the room a run is judged by is the limit less
// what the process has mapped, never more. It used to add what the allocator held free,
// and a run accepted in that room then failed for want of memory.
TEST_F(Simulator, ARunIsJudgedByTheAddressSpaceReallyLeftNotWhatTheAllocatorHoldsFree) {
  if (std::string(QUIVEX_TEST_SANITIZER) != "")
    GTEST_SKIP() << "a " << QUIVEX_TEST_SANITIZER << " sanitizer's allocator keeps no free blocks of glibc's";
  quivex_simulator simulator(&ui, false);
  simulator.runtimeOptions().keepTrajectoriesMode = KeepAll;
  SimulationPtr run = newSimulation(simulator);
  prepareRun(*run, line(1), 1000000000);
  // 128 MB freed in blocks between others that stay.
  constexpr std::size_t kFreed = std::size_t{128} << 20;
  const FreedBlocks freed(kFreed);
  EXPECT_GE(Platform::allocatorFreeBytes(), kFreed);
  std::string refusal;
  double left = 0.0;
  {
    const AddressSpaceLimit limit(static_cast<rlim_t>(mappedBytes() + (64 << 20)));
    left = static_cast<double>(*Platform::addressSpaceLimit() - mappedBytes());
    refusal = simulator.judgeRunMemory({run.get()}, RunSettings::Defined, RunOrder::Alone).detail;
  }
  const std::size_t end = refusal.find(" are available");
  ASSERT_NE(end, std::string::npos) << refusal;
  const std::size_t start = refusal.rfind("; ", end) + 2;
  EXPECT_LE(sizeTextBytes(refusal.substr(start, end - start)), left) << refusal;
}

// A simulation closed just before a run may still be being deleted aside (held here by
// a diffused calculation not done): what it gives back is the run's. A run refused
// meanwhile is judged again once the deletion ends, in the room it left; a run that
// fits goes without waiting for it.
TEST_F(Simulator, ARunRefusedWhileAClosedSimulationIsDeletedIsJudgedAgainOnceItIsGone) {
  quivex_simulator simulator(&ui, false);
  SimulationPtr run = newSimulation(simulator);
  prepareRun(*run, line(2), 500);
  const Platform::MemoryRoom none{100 * 1024, std::nullopt}, enough{std::uint64_t{1} << 40, std::nullopt};
  for (const bool fitsAlready : {false, true}) {
    SCOPED_TRACE(fitsAlready ? "fits already" : "fits once the deletion gave back its memory");
    simulation_* closed = simulator.newSimulation();
    simulator.simulations.push_back(closed);
    DiffusionGate& calculation = closed->data().totalDiffusionGate();
    calculation.acquire();
    simulator.deleteSimulationAside(closed);
    simulator.setMemoryRoomForTesting(fitsAlready ? enough : none);
    int waits = 0;
    simulator.setDeletionWaitHookForTesting([&] {
      ++waits;
      // The deletion ends and gives its memory back.
      simulator.setMemoryRoomForTesting(enough);
      calculation.release();
    });
    EXPECT_EQ(simulator.judgeRunMemory({run.get()}, RunSettings::Defined, RunOrder::Alone).code, ErrorNone);
    EXPECT_EQ(waits, fitsAlready ? 0 : 1);
    EXPECT_EQ(simulator.deletionsAside(), fitsAlready ? 1u : 0u);
    simulator.setDeletionWaitHookForTesting(nullptr);
    if (waits == 0) calculation.release();
    simulator.waitForDeletionsAside();
  }
  // Without a deletion going, a refusal is a refusal at once.
  simulator.setMemoryRoomForTesting(none);
  EXPECT_EQ(simulator.judgeRunMemory({run.get()}, RunSettings::Defined, RunOrder::Alone).code, ErrorMemoryAllocation);
}

// The room a paused run may still fill with trajectories is taken from the next run's:
// a run that fits the room alone is refused beside it, and fits once it is stopped.
TEST_F(Simulator, WhatARunGoingMayStillKeepCountsAsTaken) {
  quivex_simulator simulator(&ui, false);
  simulator.runtimeOptions().keepTrajectoriesMode = KeepAll;
  SimulationPtr going = newSimulation(simulator);
  prepareRun(*going, line(1), 200000);
  simulator.simulations.push_back(going.get());
  simulator.setMemoryRoomForTesting(Platform::MemoryRoom{256 * 1024 * 1024, std::nullopt});
  ASSERT_EQ(simulator.runSimulation(going.get()).code, ErrorNone);
  ASSERT_TRUE(somePointRuns(*going));
  {
    std::lock_guard<std::recursive_mutex> lock(going->data().recordMutex());
    going->setState(SimulationPaused);
  }
  ASSERT_TRUE(eventually([] { return ScanPointCalculator::pausedWorkerCount() == 1; }));
  const double promised = going->data().trajectoryRoomLeft();
  ASSERT_GT(promised, 64 * 1024 * 1024);

  SimulationPtr next = newSimulation(simulator);
  prepareRun(*next, line(2), 500);
  const RunMemoryEstimate e = estimateRunBytes(*next, simulator.runtimeOptions(), false);
  const double least = e.kept - e.trajectoryBytes + e.leastTrajectoryBytes + e.working;
  simulator.setMemoryRoomForTesting(Platform::MemoryRoom{static_cast<std::uint64_t>(least + promised / 2), std::nullopt});
  EXPECT_EQ(simulator.judgeRunMemory({next.get()}, RunSettings::InForce, RunOrder::Alone).code, ErrorMemoryAllocation);
  simulator.stopSimulation(going.get());
  simulator.simulations.remove(going.get());
  EXPECT_EQ(simulator.judgeRunMemory({next.get()}, RunSettings::InForce, RunOrder::Alone).code, ErrorNone);
}

// What a run going was promised (its trajectory room, its points and calculations) is
// not the swap manager's to fill: while a paused run holds a promise larger than the
// memory, the points in memory are written out (its budget falls to half of what it
// holds); once the run is stopped the budget follows the memory again. The swap
// manager used to take half of the room the run's trajectories had been given.
TEST_F(Simulator, TheSwapManagerKeepsPointsInMemoryOnlyBesideWhatRunsWerePromised) {
  quivex_simulator simulator(&ui, true);
  simulator.runtimeOptions().keepTrajectoriesMode = KeepAll;
  SwapManagerThread& swap = *simulator.swapHolder()->thread;
  // The budget is looked at again when the swap thread wakes a while after its last look.
  const auto budgetBecomes = [&](const std::function<bool(std::int64_t)>& holds) {
    return eventually([&] {
      simulator.swapHolder()->manager.wakeFlag.set();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return holds(swap.getBudget());
    });
  };
  const double before = simulation_data::promisedMemory();
  SimulationPtr going = newSimulation(simulator);
  prepareRun(*going, line(1), 200000);
  simulator.simulations.push_back(going.get());
  // A room far larger than the machine's: three quarters of it promised to the trajectories.
  simulator.setMemoryRoomForTesting(Platform::MemoryRoom{std::uint64_t{1} << 50, std::nullopt});
  ASSERT_EQ(simulator.runSimulation(going.get()).code, ErrorNone);
  ASSERT_TRUE(somePointRuns(*going));
  {
    std::lock_guard<std::recursive_mutex> lock(going->data().recordMutex());
    going->setState(SimulationPaused);
  }
  EXPECT_GT(simulation_data::promisedMemory(), before + 0.7 * static_cast<double>(std::uint64_t{1} << 50));
  EXPECT_TRUE(budgetBecomes([&](std::int64_t budget) { return budget <= swap.getUsedBytes() / 2 + 1; }))
      << swap.getBudget() << " bytes of budget, " << swap.getUsedBytes() << " in memory";
  simulator.stopSimulation(going.get());
  EXPECT_EQ(simulation_data::promisedMemory(), before);
  EXPECT_TRUE(budgetBecomes([](std::int64_t budget) { return budget > 64 * 1024 * 1024; }))
      << swap.getBudget() << " bytes of budget";
  simulator.simulations.remove(going.get());
}

// Ten points keeping their matrices over 200^3 cells (1.2 GB), judged for the graphical
// program's Run against 1 GB of memory: refused where the points stay in memory, the
// same way whether the program keeps them there or could not make its swap folder;
// let through where they can be written out.
TEST_F(Simulator, ARunIsJudgedByWhetherItsPointsCanBeSwappedNow) {
  const std::string cache = programDir() + "/cache";
  struct Undo {
    std::string cache;
    ~Undo() {
      fs::remove(tempRoot());
      fs::remove(cache);
    }
  } undo{cache};
  const auto judged = [this](bool swapping) {
    quivex_simulator simulator(&ui, swapping);
    simulator.setMemoryRoomForTesting(Platform::MemoryRoom{1024 * 1024 * 1024, std::nullopt});
    simulator.setSwapDiskRoomForTesting(1e15);
    SimulationPtr simulation = newSimulation(simulator);
    prepareRun(*simulation, line(10), 1);
    simulation_options& options = simulation->data().definedOptions();
    options.microscope.keepPointDistributions = 1;
    for (int32_t& n : options.distributions.cartesianDivisions) n = 200;
    return simulator.judgeRunMemory({simulation.get()}, RunSettings::Defined, RunOrder::AtOnce);
  };
  const quivex_error inMemory = judged(false);
  EXPECT_EQ(inMemory.code, ErrorMemoryAllocation);
  EXPECT_EQ(inMemory.detail.rfind("The run would need at least 1.", 0), 0u) << inMemory.detail;
  EXPECT_EQ(judged(true).code, ErrorNone);
  // Neither the program folder's "temp" nor the user's cache folder can be made.
  fs::remove_all(tempRoot());
  { std::ofstream(tempRoot()) << "a file where the folder should be"; }
  { std::ofstream(cache) << "a file where the folder should be"; }
  const quivex_error withoutFolder = judged(true);
  EXPECT_EQ(withoutFolder.code, inMemory.code);
  EXPECT_EQ(withoutFolder.detail, inMemory.detail);
}

// The swap files of a run that swaps must fit on the disk of its swap folder, besides
// what the swap manager keeps in memory: a run that cannot is refused naming both
// figures; the swap files its start deletes count as room.
TEST_F(Simulator, ARunWhoseSwapFilesCannotFitOnTheSwapDiskIsRefused) {
  quivex_simulator simulator(&ui, true);
  simulator.swapHolder()->thread->setBudget(1024 * 1024);
  simulator.setMemoryRoomForTesting(Platform::MemoryRoom{std::uint64_t(1) << 40, std::nullopt});
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(4), 1);
  simulation_options& options = simulation->data().definedOptions();
  options.microscope.keepPointDistributions = 1;
  // 2 MB of matrices a point, more than the budget: small enough to be written out
  // quickly on a loaded machine under a sanitizer.
  for (int32_t& n : options.distributions.cartesianDivisions) n = 50;
  simulation->applyDefinedSettings();
  const double swapped = estimateRunBytes(*simulation, simulator.runtimeOptions(), true).swapped;
  ASSERT_GT(swapped, 4 * 2e6);

  simulator.setSwapDiskRoomForTesting(swapped / 2);
  const quivex_error refused = simulator.judgeRunMemory({simulation.get()}, RunSettings::InForce, RunOrder::Alone);
  EXPECT_EQ(refused.code, ErrorFileWrite);
  EXPECT_EQ(refused.detail, "The run would need at least " + memorySizeText(swapped - 1024 * 1024) +
                                " of room for its swap files in " + simulator.swapFolder() +
                                ": 4 scan point(s) of 1 electron(s) keeping " + memorySizeText(swapped) +
                                " of energy matrices and detector angles; at most 1 MB of them stay in memory, and " +
                                memorySizeText(swapped / 2) +
                                " are free on that disk. Use fewer scan points or energy-grid divisions, keep fewer "
                                "distributions per point, or make room on that disk.");
  EXPECT_EQ(simulation->getState(), SimulationNotStarted);

  // Run once with every point written out: its swap files are deleted when it runs again.
  simulator.setSwapDiskRoomForTesting(1e15);
  simulator.swapHolder()->thread->setBudget(1);
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  ASSERT_TRUE(eventually([&] { return simulator.swapHolder()->thread->getUsedBytes() < swapped / 4; }));
  simulator.swapHolder()->thread->setBudget(1024 * 1024);
  simulator.setSwapDiskRoomForTesting(1000.0);
  EXPECT_EQ(simulator.judgeRunMemory({simulation.get()}, RunSettings::InForce, RunOrder::Alone).code, ErrorNone);
}
