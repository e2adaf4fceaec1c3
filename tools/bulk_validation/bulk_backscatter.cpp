// Bulk targets through the engine: electrons at normal incidence onto a flat,
// semi-infinite sample of one material, with the physical models of a new
// simulation (or the cross sections asked for). Prints one tab-separated line per
// target and energy: formula, Z, A, density, energy, electrons, backscattered
// fraction, its counting error, the deepest point reached and the Kanaya-Okayama
// range the engine computes for the material.
//
//   bulk_backscatter --data FOLDER [--electrons N] [--seed S] [--cross-section M]
//                    --targets C,Al,Cu --energies 5,10,20

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BulkTarget.h"
#include "Models/ElementData.h"
#include "Models/MaximumElectronRange.h"
#include "Models/PhysicsData.h"
#include "Models/RandomNumberAlgoPress.h"
#include "Options/OptionsPhysicModel.h"
#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"
#include "Platform/Platform.h"
#include "Results/electron_trajectory.h"
#include "Geometry/CTriangle.h"
#include "Sample/OctTree.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Simulation/ElectronTransport.h"
#include "Simulation/TrajectoryContext.h"
#include "Base/Utilities.h"
#include "Base/quivex_error.h"

namespace {

struct Arguments : bulk::CommonArguments {
  Arguments() { electrons = 10000; }
  int crossSection = -1;  // -1: the default model
};

[[noreturn]] void usage(const char* message) {
  std::fprintf(stderr,
               "bulk_backscatter: %s\nusage: bulk_backscatter --data FOLDER [--electrons N] [--seed S] "
               "[--cross-section M] --targets C,Cu --energies 5,20\n",
               message);
  std::exit(2);
}

Arguments parse(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (i + 1 >= argc) usage(("missing value after " + key).c_str());
    const std::string value = argv[++i];
    if (key == "--cross-section")
      a.crossSection = std::atoi(value.c_str());
    else if (!bulk::takeCommonOption(key, value, a))
      usage(("unknown option " + key).c_str());
  }
  if (const char* problem = bulk::checkCommonArguments(a)) usage(problem);
  return a;
}

struct Result {
  double backscatter = 0.0;
  double deepest = 0.0;  // nm
};

Result runTarget(const Arguments& args, const std::string& formula, double energy, PhysicsData& data,
                 double& range) {
  simulation_options options;
  OptionsRuntime runtime;
  if (args.crossSection >= 0) {
    options.physicModel.totalCrossSectionModel = args.crossSection;
    options.physicModel.partialCrossSectionModel = args.crossSection;
  }
  quivex_sample sample;
  bulk::buildBulk(sample, formula, options.physicModel, data);
  range = regionMaximumElectronRange(RangeKanayaOkayama, energy, *sample.findRegion(1));

  // The process-wide Press table restarts from the seed for every target, so each
  // line can be reproduced on its own.
  RandomNumberAlgoPress::resetSharedStateForTests();
  Platform::setSeedOverride(args.seed);
  TrajectoryContext context;
  context.configure(runtime, options, sample, data);
  Platform::setSeedOverride(std::nullopt);

  Result result;
  int backscattered = 0;
  electron_trajectory electron;
  for (int n = 0; n < args.electrons; ++n) {
    electron.clearCollisions();
    auto* start = new trajectory_collision();
    start->z = -1.0;
    start->energy = energy;
    start->region = context.vacuum;
    start->segmentLength = TrajectoryContext::kVacuumSegmentLength;
    electron.collisions.push_back(start);
    electron.flags = 0;
    electron.u = 0.0;
    electron.v = 0.0;
    electron.w = 1.0;
    runTrajectory(context, nullptr, electron, nullptr);
    if (electron.flags & TrajectoryBackscattered) ++backscattered;
    const double deepest = maxOverNonEmptyEntries(electron);
    if (deepest > result.deepest) result.deepest = deepest;
  }
  result.backscatter = static_cast<double>(backscattered) / args.electrons;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parse(argc, argv);
  try {
    PhysicsData data(args.data);
    bulk::useProgramFolder(args.data);
    std::printf("formula\tZ\tA\tdensity\tenergy_keV\telectrons\teta\teta_error\tmax_depth_nm\tko_range_nm\n");
    for (const std::string& formula : args.targets) {
      for (double energy : args.energies) {
        double range = 0.0;
        const Result r = runTarget(args, formula, energy, data, range);
        Region_Info probe;
        probe.setComposition(formula);
        const ElementData& element = *probe.elements.front();
        const double error = std::sqrt(r.backscatter * (1.0 - r.backscatter) / args.electrons);
        std::printf("%s\t%g\t%g\t%g\t%g\t%d\t%.5f\t%.5f\t%.1f\t%.1f\n", formula.c_str(), element.atomicNumber,
                    element.atomicWeight, probe.density, energy, args.electrons, r.backscatter, error, r.deepest,
                    range);
        std::fflush(stdout);
      }
    }
  } catch (const quivex_error& e) {
    std::fprintf(stderr, "bulk_backscatter: error %d: %s\n", e.code, e.detail.c_str());
    return 1;
  }
  return 0;
}
