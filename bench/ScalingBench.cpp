// Whole simulations through the simulator, scan points kept in memory as the console
// keeps them: bulk copper at 20 keV with the default physical models, no secondary
// electrons, 4 N scan points on N threads for N = 1, 2, 4, ... up to the processor
// count. Prints the speed-up over one thread (wall time from the first scan point
// started to the last one done), the electrons per second per thread, and the peak
// memory a scan point adds, with and without the energy matrix.
//
//   bench_scaling [electrons per point (default 1500)] [largest N] [repetitions (default 3)]
//                 [scan points per thread (default: the runtime option's default, 5)]
//
// With 5 points per thread a scan of 4N points makes N groups of 4, one per thread, so
// the slowest processor sets the time; with 1, the 4N one-point groups go to the
// threads as they become free.
//
// For comparison each line also gives the machine's own limit: N separate processes,
// each running 4 points on one thread, started together; "procs per N" is the time of
// one such process alone over the slowest one's time. Where processors slow each other
// down (shared caches, a host running other machines) no program reaches more.
// Each count of threads runs the given number of times and the shortest run counts:
// on a shared machine other work only ever makes a run longer.
//
// Runs in a temporary program folder that links to the physical data of the built
// one, so its "Settings" and "temp" never touch the real program folder.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Models/ElementData.h"
#include "Options/OptionsPhysicModel.h"
#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"
#include "Platform/Platform.h"
#include "SampleObjects/Region_Info.h"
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

// Runs count processes of this program in "--single" mode at once and returns the
// longest of their run times, or a negative value when one failed.
double slowestOfProcesses(int count, int electrons, int generator) {
  struct Child {
    pid_t pid = -1;
    int toChild = -1;
    FILE* fromChild = nullptr;
  };
  std::vector<Child> children(static_cast<size_t>(count));
  const std::string self = Platform::executablePath();
  const std::string electronText = std::to_string(electrons);
  const std::string generatorText = std::to_string(generator);
  bool ok = true;
  for (Child& child : children) {
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> args = {const_cast<char*>(self.c_str()), const_cast<char*>("--single"),
                               const_cast<char*>(electronText.c_str()), const_cast<char*>(generatorText.c_str()),
                               nullptr};
    if (posix_spawn(&child.pid, self.c_str(), &actions, nullptr, args.data(), environ) != 0) ok = false;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    child.toChild = input[1];
    child.fromChild = fdopen(output[0], "r");
  }
  char line[128];
  // Each child reports once its data are loaded; then all start together.
  for (Child& child : children)
    if (!child.fromChild || !std::fgets(line, sizeof line, child.fromChild)) ok = false;
  for (Child& child : children) {
    if (child.toChild >= 0 && write(child.toChild, "g", 1) != 1) ok = false;
    if (child.toChild >= 0) close(child.toChild);
  }
  double slowest = 0.0;
  for (Child& child : children) {
    if (child.fromChild && std::fgets(line, sizeof line, child.fromChild))
      slowest = std::max(slowest, std::atof(line));
    else
      ok = false;
    if (child.fromChild) std::fclose(child.fromChild);
    int status = 0;
    if (child.pid > 0 && (waitpid(child.pid, &status, 0) != child.pid || !WIFEXITED(status) ||
                          WEXITSTATUS(status) != 0))
      ok = false;
  }
  return ok ? slowest : -1.0;
}

void useBuiltData() {
  const fs::path data = fs::path(programFolder().path()) / "Tabulated";
  ElementData::setMottPath((data / "MottCzyzewski90").string());
  ElementData::setElsepaPath((data / "Elsepa").string());
}

// The child of slowestOfProcesses: one warm-up point loads the tables, then it says
// "ready", waits for the go and prints the time of 4 points on one thread.
int runSingle(int electrons, int generator) {
  RecordingUI ui;
  quivex_simulator simulator(&ui, false);
  useBuiltData();
  if (!run(simulator, 1, 1, 10, generator, false).complete) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  char go = 0;
  if (read(0, &go, 1) != 1) return 1;
  const RunFigures f = run(simulator, 1, 4, electrons, generator, false);
  if (!f.complete) return 1;
  std::printf("%.6f\n", f.seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  useScratchProgramFolder();
  if (argc == 4 && std::strcmp(argv[1], "--single") == 0) return runSingle(std::atoi(argv[2]), std::atoi(argv[3]));
  const int electrons = argc > 1 ? std::atoi(argv[1]) : 1500;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int largest = argc > 2 ? std::atoi(argv[2]) : cores;
  const int repetitions = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
  const int pointsPerThread = argc > 4 ? std::max(1, std::atoi(argv[4])) : 0;

  RecordingUI ui;
  quivex_simulator simulator(&ui, false);
  if (pointsPerThread > 0) simulator.runtimeOptions().scanPointsPerThread = pointsPerThread;
  // The data of the built program folder, whatever the settings hold.
  useBuiltData();

  double loads[3] = {0, 0, 0};
  if (getloadavg(loads, 3) < 0) loads[0] = -1;
  std::printf("bulk Cu, 20 keV, default models, no secondaries, no energy matrix; %d electrons per point; "
              "%d processors; %d scan points per thread; shortest of %d runs; load average %.2f at start\n",
              electrons, cores, simulator.runtimeOptions().scanPointsPerThread, repetitions, loads[0]);
  for (const int generator : {static_cast<int>(RandomPress1986), static_cast<int>(RandomBoostMt19937)}) {
    std::printf("\ngenerator %d (%s)\n", generator,
                generator == RandomPress1986 ? "Press, one process-wide sequence, the default"
                                             : "mt19937, one per calculation");
    std::printf("%8s %8s %10s %14s %10s %10s %12s\n", "threads", "points", "seconds", "e/s/thread", "speed-up",
                "per N", "procs per N");
    double single = 0.0;
    double processesSingle = 0.0;
    for (int n = 1; n <= largest; n *= 2) {
      RunFigures f;
      for (int repetition = 0; repetition < repetitions; ++repetition) {
        const RunFigures one = run(simulator, n, 4 * n, electrons, generator, false);
        if (!one.complete) {
          f = one;
          break;
        }
        if (repetition == 0 || one.seconds < f.seconds) f = one;
      }
      if (!f.complete) {
        std::printf("%8d  did not finish\n", n);
        break;
      }
      const double rate = f.electrons / f.seconds;
      if (n == 1) single = rate;
      double processes = -1.0;
      for (int repetition = 0; repetition < repetitions; ++repetition) {
        const double slowest = slowestOfProcesses(n, electrons, generator);
        if (slowest > 0.0 && (processes < 0.0 || slowest < processes)) processes = slowest;
      }
      if (n == 1) processesSingle = processes;
      std::printf("%8d %8d %10.2f %14.0f %10.2f %10.2f %12.2f\n", n, 4 * n, f.seconds, rate / n, rate / single,
                  rate / single / n, processes > 0.0 && processesSingle > 0.0 ? processesSingle / processes : 0.0);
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
