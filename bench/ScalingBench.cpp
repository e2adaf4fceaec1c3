// Whole simulations through the simulator, scan points kept in memory as the console
// keeps them: bulk copper at 20 keV with the default physical models, no secondary
// electrons, 4 N scan points on N threads for N = 1, 2, 4, ... up to the processor
// count. Prints the speed-up over one thread (wall time from the first scan point
// started to the last one done), the electrons per second per thread, and the peak
// memory a scan point adds, with and without the energy matrix.
//
//   bench_scaling [electrons per point (default 1500)] [largest N]
//
// Runs in a temporary program folder that links to the physical data of the built
// one, so its "Settings" and "temp" never touch the real program folder.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Models/ElementData.h"
#include "Options/OptionsPhysicModel.h"
#include "Options/simulation_options.h"
#include "Platform/Platform.h"
#include "Sample/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "Simulation/simulation_data.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const TempDir& programFolder() {
  static const TempDir folder;
  return folder;
}

// Must run before anything reads the program folder.
void useScratchProgramFolder() {
  const fs::path built(QUIVEX_TEST_PROGRAM_DIR);
  const fs::path folder(programFolder().path());
  fs::create_directories(folder / "Settings");
  for (const char* name : {"Tabulated", "int", "SecondaryElectronDataRegion.csv"})
    if (fs::exists(built / name)) fs::create_symlink(built / name, folder / name);
  ::setenv("QUIVEX_PROGRAM_DIR", folder.c_str(), 1);
  if (Platform::programDirectory() != folder.string()) {
    std::fprintf(stderr, "bench_scaling: the program folder was read before it could be redirected\n");
    std::exit(1);
  }
}

// Resident and peak resident memory of the process, kB.
long statusField(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

struct RunFigures {
  double seconds = 0.0;  // first point started to last point done
  long electrons = 0;
  bool complete = false;
};

void prepare(simulation_& simulation, int points, int electrons, int generator, bool energyMatrix) {
  simulation_data& record = simulation.data();
  quivex_sample& sample = record.definedSample();
  sample.hasSubstrate = 1;
  if (sample.generateRegions().code != ErrorNone || !sample.findRegion(1)) {
    std::fprintf(stderr, "bench_scaling: the substrate could not be made\n");
    std::exit(1);
  }
  sample.findRegion(1)->setComposition("Cu");
  simulation_options& options = record.definedOptions();
  options.physicModel.randomNumberGenerator = generator;
  options.microscope.generateSecondaryElectrons = 0;
  options.microscope.beamEnergy = 20.0;
  options.microscope.electronCount = electrons;
  options.distributions.energyByPositionEnabled = energyMatrix ? 1 : 0;
  ScanPositions positions;
  for (int i = 0; i < points; ++i) positions.push_back({10.0 * i, 0.0, 0.0});
  record.definedPositions = positions;
  simulation.applyDefinedSettings();
}

RunFigures run(quivex_simulator& simulator, int threads, int points, int electrons, int generator,
               bool energyMatrix) {
  simulator.setMaxNbOfThread(threads);
  simulation_* simulation = simulator.newSimulation();
  prepare(*simulation, points, electrons, generator, energyMatrix);
  RunFigures figures;
  const quivex_error launched = simulator.runSimulation(simulation);
  if (launched.code != ErrorNone) {
    std::fprintf(stderr, "bench_scaling: run refused, error %d %s\n", launched.code, launched.detail.c_str());
    std::exit(1);
  }
  Clock::time_point first{};
  bool started = false;
  const auto deadline = Clock::now() + std::chrono::minutes(10);
  for (;;) {
    int done = 0;
    bool running = false;
    simulation->forEachScanPointUnlocked([&](scan_point& point) {
      const int state = point.state.load();
      if (state == ScanPointDone) ++done;
      if (state != ScanPointNew) running = true;
    });
    const auto now = Clock::now();
    if (running && !started) {
      started = true;
      first = now;
    }
    if (done == points && static_cast<int>(simulation->scanPointCount()) == points) {
      figures.seconds = std::chrono::duration<double>(now - first).count();
      figures.complete = true;
      break;
    }
    if (now > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  simulation->forEachScanPointUnlocked([&](scan_point& point) { figures.electrons += point.electronsDone.load(); });
  while (simulator.getLaunchedSimulationCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  simulator.deleteSimulation(simulation);
  return figures;
}

// Memory a finished scan point keeps: resident memory added by a simulation of many
// small points, per point, read while the simulation still exists.
double memoryPerPoint(quivex_simulator& simulator, int points, bool energyMatrix) {
  simulator.setMaxNbOfThread(1);
  const long before = statusField("VmRSS");
  simulation_* simulation = simulator.newSimulation();
  prepare(*simulation, points, 20, RandomBoostMt19937, energyMatrix);
  if (simulator.runSimulation(simulation).code != ErrorNone) std::exit(1);
  while (simulator.getLaunchedSimulationCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const long after = statusField("VmRSS");
  simulator.deleteSimulation(simulation);
  return static_cast<double>(after - before) / points;
}

}  // namespace

int main(int argc, char** argv) {
  useScratchProgramFolder();
  const int electrons = argc > 1 ? std::atoi(argv[1]) : 1500;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int largest = argc > 2 ? std::atoi(argv[2]) : cores;

  RecordingUI ui;
  quivex_simulator simulator(&ui, false);
  // The data of the built program folder, whatever the settings hold.
  const fs::path data = fs::path(programFolder().path()) / "Tabulated";
  ElementData::setMottPath((data / "MottCzyzewski90").string());
  ElementData::setElsepaPath((data / "Elsepa").string());

  double loads[3] = {0, 0, 0};
  if (getloadavg(loads, 3) < 0) loads[0] = -1;
  std::printf("bulk Cu, 20 keV, default models, no secondaries, no energy matrix; %d electrons per point; "
              "%d processors; load average %.2f at start\n",
              electrons, cores, loads[0]);
  for (const int generator : {static_cast<int>(RandomPress1986), static_cast<int>(RandomBoostMt19937)}) {
    std::printf("\ngenerator %d (%s)\n", generator,
                generator == RandomPress1986 ? "Press, one process-wide sequence, the default"
                                             : "mt19937, one per calculation");
    std::printf("%8s %8s %10s %14s %10s %10s\n", "threads", "points", "seconds", "e/s/thread", "speed-up",
                "per N");
    double single = 0.0;
    for (int n = 1; n <= largest; n *= 2) {
      const RunFigures f = run(simulator, n, 4 * n, electrons, generator, false);
      if (!f.complete) {
        std::printf("%8d  did not finish\n", n);
        break;
      }
      const double rate = f.electrons / f.seconds;
      if (n == 1) single = rate;
      std::printf("%8d %8d %10.2f %14.0f %10.2f %10.2f\n", n, 4 * n, f.seconds, rate / n, rate / single,
                  rate / single / n);
      std::fflush(stdout);
      if (n < largest && 2 * n > largest) n = largest / 2;  // end on the largest count
    }
  }
  if (getloadavg(loads, 3) < 0) loads[0] = -1;
  std::printf("\nload average %.2f at the end\n", loads[0]);

  const int points = 64;
  const double bare = memoryPerPoint(simulator, points, false);
  const double withMatrix = memoryPerPoint(simulator, points, true);
  std::printf("\nresident memory per finished scan point (%d points of 20 electrons, kept in memory):\n"
              "  without energy matrix %8.1f kB\n  with the default 50^3 energy matrix %8.1f kB\n"
              "peak resident memory of the process %ld kB\n",
              points, bare, withMatrix, statusField("VmHWM"));
  return 0;
}
