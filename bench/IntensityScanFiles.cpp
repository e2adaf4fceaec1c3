// Large scans for measuring the GUI's intensity map and curve, made without running
// the engine: each scan point is marked done with a backscattered count that follows
// its position (a smooth bump), over bulk copper with no distributions, so that a
// point costs little on disk and in memory.
//
//   bench_intensity_scans LAYOUT COUNT FILE.qvx   writes the scan as a results file
//   bench_intensity_scans LAYOUT COUNT --map      builds its map in this process: the
//                                                 grid, the surface, the text table and
//                                                 the TIFF, each step's time and the
//                                                 peak resident memory so far
//   bench_intensity_scans LAYOUT COUNT --curve    the same for its intensity curve
//
// LAYOUT:
//   raster   a square raster of COUNT points (rounded to a square), 10 nm apart
//   jitter   the same raster, each coordinate moved by up to +-0.05 nm, as positions
//            read from an instrument are
//   random   COUNT positions drawn evenly over a 1000 nm square
//   line     COUNT points along x, 10 nm apart
//
// The GUI's own figures: /usr/bin/time -v winquivex with a QUIVEX_GUI_SCRIPT that
// opens FILE and selects "Intensity Scans".

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Base/quivex_error.h"
#include "Displays/IntensityImage.h"
#include "Options/DisplaySettings.h"
#include "Options/simulation_options.h"
#include "Simulation/Intensity2DGraph.h"
#include "Platform/Platform.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/Region_Info.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "Simulation/simulation_data.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

ScanPositions layoutPositions(const std::string& layout, long count) {
  ScanPositions positions;
  std::mt19937 generator(1);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05), place(-500.0, 500.0);
  if (layout == "line") {
    for (long k = 0; k < count; ++k) positions.push_back({10.0 * static_cast<double>(k), 0.0, 0.0});
  } else if (layout == "random") {
    for (long k = 0; k < count; ++k) positions.push_back({place(generator), place(generator), 0.0});
  } else if (layout == "raster" || layout == "jitter") {
    const long side = std::lround(std::sqrt(static_cast<double>(count)));
    const bool jittered = layout == "jitter";
    for (long i = 0; i < side; ++i)
      for (long j = 0; j < side; ++j)
        positions.push_back({10.0 * static_cast<double>(i) + (jittered ? jitter(generator) : 0.0),
                             10.0 * static_cast<double>(j) + (jittered ? jitter(generator) : 0.0), 0.0});
  }
  return positions;
}

// The process's peak resident memory so far, kB.
long peakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

using Clock = std::chrono::steady_clock;
void report(const char* step, Clock::time_point& since) {
  const auto now = Clock::now();
  std::printf("%-12s %8.3f s   peak resident %8ld kB\n", step, std::chrono::duration<double>(now - since).count(),
              peakResidentKilobytes());
  std::fflush(stdout);
  since = now;
}

void measure(simulation_& simulation, bool map) {
  DisplaySettings settings;
  auto since = Clock::now();
  report("scan made", since);
  if (map) {
    IntensityImage image(settings, simulation, nullptr);
    report("grid", since);
    TriangleList triangles;
    image.buildSurfaceMesh(triangles);
    report("surface", since);
    std::printf("triangles %zu\n", triangles.size());
    std::string text;
    image.writeText(text);
    report("text", since);
    TempDir out;
    image.exportTo(out.file("map.tif"), '*');
    report("tiff", since);
  } else {
    Intensity2DGraph curve(settings, simulation, nullptr);
    report("curve", since);
    curve.computeStatistics();
    report("statistics", since);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_intensity_scans raster|jitter|random|line COUNT FILE.qvx|--map|--curve\n");
    return 2;
  }
  const ScanPositions positions = layoutPositions(argv[1], std::atol(argv[2]));
  if (positions.empty()) {
    std::fprintf(stderr, "bench_intensity_scans: no positions for layout \"%s\" and count %s\n", argv[1], argv[2]);
    return 2;
  }
  // A program folder of its own: nothing is read from or written to the real one.
  const TempDir folder;
  fs::create_directories(folder.file("Settings"));
  ::setenv("QUIVEX_PROGRAM_DIR", folder.path().c_str(), 1);

  RecordingUI ui;
  quivex_simulator simulator(&ui, false);
  simulation_* simulation = simulator.newSimulation();
  simulation_data& record = simulation->data();
  quivex_sample& sample = record.definedSample();
  sample.hasSubstrate = 1;
  if (sample.generateRegions().code != ErrorNone || !sample.findRegion(1)) {
    std::fprintf(stderr, "bench_intensity_scans: the substrate could not be made\n");
    return 1;
  }
  sample.findRegion(1)->setComposition("Cu");
  simulation_options& options = record.definedOptions();
  options.microscope.electronCount = 100;
  for (DistributionRange* range : {&options.distributions.maximumDepth, &options.distributions.backscatteredEnergy,
                                   &options.distributions.transmittedEnergy, &options.distributions.backscatteredRadius,
                                   &options.distributions.backscatteredAngle})
    range->enabled = 0;
  options.distributions.energyByPositionEnabled = 0;
  record.definedPositions = positions;
  simulation->applyDefinedSettings();
  simulation->createScanPoints();
  simulation->forEachScanPoint([](scan_point& point) {
    const double r = std::hypot(point.position[0] - 300.0, point.position[1] - 300.0);
    point.results.backscatteredCount = static_cast<int32_t>(30 + 40 * std::exp(-r * r / 40000.0));
    point.results.backscatteredCoefficient = point.results.backscatteredCount / 100.0;
    point.electronsDone = 100;
    point.state = ScanPointDone;
  });
  simulation->setState(SimulationFinished);
  if (std::string(argv[3]) == "--map" || std::string(argv[3]) == "--curve") {
    int status = 0;
    try {
      measure(*simulation, std::string(argv[3]) == "--map");
    } catch (const quivex_error& error) {
      std::printf("refused: %s\n", getErrorMessage(error).c_str());
      status = 1;
    }
    simulator.deleteSimulation(simulation);
    return status;
  }
  SimulatorFactory<quivex_simulator> factory(simulator);
  int status = 0;
  try {
    quivex_simulator_rw(factory).save({simulation}, argv[3], ".qvx");
    std::printf("%zu scan points written to %s\n", positions.size(), argv[3]);
  } catch (const quivex_error& error) {
    std::fprintf(stderr, "bench_intensity_scans: %s could not be saved: error %d %s\n", argv[3], error.code,
                 error.detail.c_str());
    status = 1;
  }
  simulator.deleteSimulation(simulation);
  return status;
}
