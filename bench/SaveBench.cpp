// What a save costs through the programs' own paths: a large results file saved as SIM
// saves its run (the check before the run, then the save) as a new file and over the
// one the round before saved, and as winquivex's Save does (the same check, then the
// same writer) over its own; a scan's table exported as the console's EXPORT INTENSITY
// writes it, and its analysis block appended to a file of a thousand earlier blocks'
// size as `EXPORT ... DATA_ANALYSE TIFF` appends it.
//
//   bench_save RESULTS.qvx SCAN.qvx FOLDER ROUNDS
//
// RESULTS.qvx and SCAN.qvx are results files (bench_intensity_scans raster 1000000 and
// raster 10000 make them); the saves go to FOLDER. Prints each round's times and, at the
// end, the shortest and the median of each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Base/quivex_error.h"
#include "Platform/ReplaceFile.h"
#include "Script/IntensityExportProfile.h"
#include "Script/QuivexScriptCommand.h"
#include "Script/QuivexScriptIntensityExport.h"
#include "Script/SimulationEntry.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds that what took.
double timed(const std::function<void()>& what) {
  const auto start = Clock::now();
  what();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A save of the simulation into path as SIM and winquivex make it: the save-target
// check, then the writer.
void saveAsThePrograms(quivex_simulator_rw& writer, simulation_* simulation, const std::string& path) {
  const std::string problem = Platform::saveTargetProblem(path);
  if (!problem.empty()) throw quivex_error(ErrorFileWrite, problem);
  writer.save({simulation}, path, ".qvx");
}

simulation_* openResults(quivex_simulator_rw& reader, const std::string& path) {
  std::vector<simulation_*> list;
  reader.open(path, ".qvx", list);
  if (list.empty()) throw quivex_error(ErrorFileRead, path + " holds no simulation");
  return list.front();
}

void summarise(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-28s shortest %8.4f s   median %8.4f s   (%zu rounds)\n", what, times.front(),
              times[times.size() / 2], times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_save RESULTS.qvx SCAN.qvx FOLDER ROUNDS\n");
    return 2;
  }
  const std::string folder = argv[3];
  const int rounds = std::max(1, std::atoi(argv[4]));
  // A program folder of its own: nothing is read from or written to the real one.
  const TempDir programFolder;
  std::filesystem::create_directories(programFolder.file("Settings"));
  ::setenv("QUIVEX_PROGRAM_DIR", programFolder.path().c_str(), 1);
  RecordingUI ui;
  quivex_simulator simulator(&ui, false);
  SimulatorFactory<quivex_simulator> factory(simulator);
  quivex_simulator_rw writer(factory);
  try {
    simulation_* results = openResults(writer, argv[1]);
    simulation_* scan = openResults(writer, argv[2]);
    const std::vector<SimulationEntry> entries{SimulationEntry(scan, argv[2])};
    QuivexScriptCommandExport command;
    command.type = 0;  // BACKSCAT
    command.path.appendText(folder + "/table.txt");
    QuivexScriptCommandExport append = command;
    append.path = QuivexScriptCommandExport().path;
    append.path.appendText(folder + "/blocks.txt");
    append.dataAnalyse = true;
    append.tiff = true;
    const std::string earlierBlocks(1000 * 600, 'x');
    std::vector<double> made, sim, gui, exported, appended;
    for (int round = 0; round < rounds; ++round) {
      std::filesystem::remove(folder + "/new.qvx");
      made.push_back(timed([&] { saveAsThePrograms(writer, results, folder + "/new.qvx"); }));
      sim.push_back(timed([&] { saveAsThePrograms(writer, results, folder + "/sim.qvx"); }));
      gui.push_back(timed([&] { saveAsThePrograms(writer, results, folder + "/gui.qvx"); }));
      exported.push_back(timed([&] { exportIntensity(command, entries, simulationExportView, &ui); }));
      { std::ofstream(folder + "/blocks.txt") << earlierBlocks; }
      appended.push_back(timed([&] { exportIntensity(append, entries, simulationExportView, &ui); }));
      std::printf("round %d: new %.4f s, SIM %.4f s, Save %.4f s, EXPORT %.4f s, append %.4f s\n", round + 1,
                  made.back(), sim.back(), gui.back(), exported.back(), appended.back());
      std::fflush(stdout);
    }
    summarise("SIM's save, new file", made);
    summarise("SIM's save, over one", sim);
    summarise("winquivex's Save", gui);
    summarise("EXPORT INTENSITY", exported);
    summarise("EXPORT ... TIFF append", appended);
  } catch (const quivex_error& error) {
    std::fprintf(stderr, "bench_save: error %d %s\n", error.code, error.detail.c_str());
    return 1;
  }
  return 0;
}
