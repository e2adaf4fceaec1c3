// Secondary electrons from bulk targets through the engine: electrons at normal
// incidence onto a flat, semi-infinite sample of one material with secondary
// electrons generated, every secondary followed as a scan point follows it (last
// queued first) and every electron that leaves counted as the scan point counts it:
// through the top below the minimum energy without secondaries (50 eV by default) as
// a secondary electron, otherwise as backscattered. The material takes the plasmon
// energy and work function of the secondary-electron table beside the program.
// Prints one tab-separated line per target, energy and model set.
//
//   bulk_secondary --data FOLDER [--electrons N] [--seed S] [--models monsel,default]
//                  [--loss M] [--order G] [--trace] --targets C,Cu --energies 1,5
//
// --models: "monsel" (loss 1, Browning cross sections, Lowney direction cosines,
// ionisation potential 0) and/or "default" (a new simulation's models); --loss
// replaces the energy-loss model of every set. --trace adds, per target, one line per
// generation: electrons followed, their mean birth energy, their mean path length and
// points in the material, and the shares that left through the top, left elsewhere
// and stopped inside.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BulkTarget.h"
#include "Models/RandomNumberAlgoPress.h"
#include "Models/SecondaryElectronsDatabaseRegion.h"
#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"
#include "Platform/Platform.h"
#include "Results/electron_trajectory.h"
#include "Simulation/ElectronTransport.h"
#include "Simulation/TrajectoryContext.h"
#include "Base/Utilities.h"

namespace {

struct Arguments : bulk::CommonArguments {
  Arguments() { electrons = 300; }
  int loss = -1;  // -1: the set's own
  int order = 10;
  bool trace = false;
  std::vector<std::string> models{"monsel"};
};

[[noreturn]] void usage(const char* message) {
  std::fprintf(stderr,
               "bulk_secondary: %s\nusage: bulk_secondary --data FOLDER [--electrons N] [--seed S] "
               "[--models monsel,default] [--loss M] [--order G] [--trace] --targets C,Cu --energies 1,5\n",
               message);
  std::exit(2);
}

Arguments parse(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--trace") {
      a.trace = true;
      continue;
    }
    if (i + 1 >= argc) usage(("missing value after " + key).c_str());
    const std::string value = argv[++i];
    if (key == "--loss")
      a.loss = std::atoi(value.c_str());
    else if (key == "--order")
      a.order = std::atoi(value.c_str());
    else if (key == "--models")
      a.models = bulk::splitList(value);
    else if (!bulk::takeCommonOption(key, value, a))
      usage(("unknown option " + key).c_str());
  }
  if (const char* problem = bulk::checkCommonArguments(a)) usage(problem);
  for (const std::string& m : a.models)
    if (m != "monsel" && m != "default") usage("--models takes monsel and default");
  return a;
}

void useModels(OptionsPhysicModel& physics, const std::string& set, const Arguments& args) {
  physics.reset();
  if (set == "monsel") {
    physics.directionCosineModel = DirectionCosineLowney;
    physics.energyLossModel = EnergyLossJoyLuoLowney;
    physics.totalCrossSectionModel = CrossSectionMottBrowning;
    physics.partialCrossSectionModel = CrossSectionMottBrowning;
    physics.ionisationPotentialModel = IonisationPotentialJoyLuo;
  }
  if (args.loss >= 0) physics.energyLossModel = args.loss;
  physics.maxSecondaryOrder = args.order;
}

// What became of the electrons of one generation.
struct Generation {
  long followed = 0;
  double birthEnergy = 0.0;  // keV, summed
  double path = 0.0;         // nm, summed
  long points = 0;
  long leftTop = 0;
  long leftElsewhere = 0;
  long stopped = 0;
};

struct Result {
  long secondaries = 0;  // counted as secondary electrons
  long backscattered = 0;
  long followed = 0;
  long points = 0;
  long runaways = 0;  // stopped by the point limit
  double seconds = 0.0;
  std::map<int, Generation> generations;
};

void book(const electron_trajectory& electron, double minimumEnergy, size_t pointLimit, Result& result) {
  const trajectory_collision& last = *electron.collisions.back();
  Generation& g = result.generations[electron.order];
  ++g.followed;
  ++result.followed;
  g.birthEnergy += electron.collisions.front()->energy;
  // Only what happens in the material: an electron that left flies on through the
  // vacuum above in long straight segments up to the edge of the root cube.
  long inside = 0;
  for (const trajectory_collision* c : electron.collisions) {
    if (c->region->elements.empty()) continue;
    g.path += c->segmentLength;
    ++inside;
  }
  g.points += inside;
  result.points += inside;
  if (electron.collisions.size() >= pointLimit) ++result.runaways;
  if (electron.flags & TrajectoryBackscattered) {
    ++g.leftTop;
    if (minimumEnergy > last.energy)
      ++result.secondaries;
    else
      ++result.backscattered;
  } else if (electron.flags & TrajectoryTransmitted) {
    ++g.leftElsewhere;
  } else {
    ++g.stopped;
  }
}

Result runTarget(const Arguments& args, const std::string& formula, double energy, const std::string& set,
                 PhysicsData& data, const SecondaryElectronsDatabaseRegion& table) {
  simulation_options options;
  OptionsRuntime runtime;
  useModels(options.physicModel, set, args);
  options.microscope.generateSecondaryElectrons = 1;
  quivex_sample sample;
  bulk::buildBulk(sample, formula, options.physicModel, data, 0.001 * table.getPlasmonEnergy_eV(formula),
                  0.001 * table.getWorkFunctionEnergy_eV(formula));

  RandomNumberAlgoPress::resetSharedStateForTests();
  Platform::setSeedOverride(args.seed);
  TrajectoryContext context;
  context.configure(runtime, options, sample, data);
  Platform::setSeedOverride(std::nullopt);

  Result result;
  const double minimumEnergy = options.physicModel.minimumElectronEnergy;
  const auto started = std::chrono::steady_clock::now();
  PendingSecondaries pending;
  for (int n = 0; n < args.electrons; ++n) {
    auto primary = std::make_unique<electron_trajectory>();
    auto* start = new trajectory_collision();
    start->z = -1.0;
    start->energy = energy;
    start->region = context.vacuum;
    start->segmentLength = TrajectoryContext::kVacuumSegmentLength;
    primary->collisions.push_back(start);
    primary->w = 1.0;
    runTrajectory(context, nullptr, *primary, &pending);
    book(*primary, minimumEnergy, context.maxPointsPerElectron, result);
    while (!pending.empty()) {
      std::unique_ptr<electron_trajectory> secondary = std::move(pending.back());
      pending.pop_back();
      runTrajectory(context, nullptr, *secondary, &pending);
      book(*secondary, minimumEnergy, context.maxPointsPerElectron, result);
    }
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

void printTrace(const Result& r) {
  std::printf("#\tgeneration\tfollowed\tbirth_eV\tpath_nm\tpoints\tleft_top\tleft_other\tstopped\n");
  for (const auto& [order, g] : r.generations) {
    const double n = static_cast<double>(g.followed);
    std::printf("#\t%d\t%ld\t%.1f\t%.3g\t%.1f\t%.3f\t%.3f\t%.3f\n", order, g.followed, 1000.0 * g.birthEnergy / n,
                g.path / n, static_cast<double>(g.points) / n, g.leftTop / n, g.leftElsewhere / n, g.stopped / n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parse(argc, argv);
  try {
    PhysicsData data(args.data);
    bulk::useProgramFolder(args.data);
    SecondaryElectronsDatabaseRegion table;
    table.readData(joinPath(args.data, "SecondaryElectronDataRegion.csv"));
    std::printf("formula\tmodels\tloss\tenergy_keV\telectrons\tdelta\tdelta_error\teta\tfollowed_per_e\tpoints_per_e\t"
                "runaways\tseconds\n");
    for (const std::string& formula : args.targets) {
      for (double energy : args.energies) {
        for (const std::string& set : args.models) {
          const Result r = runTarget(args, formula, energy, set, data, table);
          const double n = args.electrons;
          // The yield's counting error from the spread of secondaries per primary is
          // not tracked; sqrt(count)/n is its Poisson estimate.
          std::printf("%s\t%s\t%d\t%g\t%d\t%.4f\t%.4f\t%.4f\t%.1f\t%.0f\t%ld\t%.2f\n", formula.c_str(), set.c_str(),
                      args.loss, energy, args.electrons, r.secondaries / n, std::sqrt(double(r.secondaries)) / n,
                      r.backscattered / n, r.followed / n, r.points / n, r.runaways, r.seconds);
          if (args.trace) printTrace(r);
          std::fflush(stdout);
        }
      }
    }
  } catch (const quivex_error& e) {
    std::fprintf(stderr, "bulk_secondary: error %d: %s\n", e.code, e.detail.c_str());
    return 1;
  }
  return 0;
}
