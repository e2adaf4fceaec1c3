// The physical outcome of many electrons in one bulk target with the default models,
// to show that a speed change left the physics alone: run it on the build before and
// on the build after the change (with different seeds, so the two samples are
// independent) and compare the figures within their statistical errors.
//   bench_outcomes [formula] [keV] [electrons] [secondaries 0|1] [seed]
// Prints the backscatter coefficient, the secondary-electron yield (with
// secondaries), the means of the backscattered energy, of the deepest point and of
// the elastic events per primary with their standard errors, and two histograms of
// 20 bins (backscattered energy over E0; deepest point over 1.5 um at 20 keV, scaled
// as E^1.67).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchScenes.h"

namespace {

constexpr int kBins = 20;

struct Moments {
  double n = 0, sum = 0, squares = 0;
  void add(double x) {
    n += 1;
    sum += x;
    squares += x * x;
  }
  double mean() const { return n > 0 ? sum / n : 0.0; }
  double error() const {
    if (n < 2) return 0.0;
    const double m = mean();
    return std::sqrt((squares / n - m * m) / (n - 1));
  }
};

void printHistogram(const char* name, const std::vector<long>& bins) {
  std::printf("%s", name);
  for (long count : bins) std::printf(" %ld", count);
  std::printf("\n");
}

int bin(double fraction) {
  const int b = static_cast<int>(fraction * kBins);
  return b < 0 ? 0 : (b >= kBins ? kBins - 1 : b);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string formula = argc > 1 ? argv[1] : "Cu";
  const double energy = argc > 2 ? std::atof(argv[2]) : 20.0;
  const long electrons = argc > 3 ? std::atol(argv[3]) : 100000;
  const bool secondaries = argc > 4 && std::atoi(argv[4]) != 0;
  const int seed = argc > 5 ? std::atoi(argv[5]) : 777;
  if (!std::filesystem::is_directory(trajtest::mottFolder())) {
    std::fprintf(stderr, "Mott data not built\n");
    return 1;
  }
  trajtest::Scene scene;
  benchscene::useDefaultModels(scene, secondaries);
  trajtest::buildBulk(scene, formula, 50000.0, 1);
  if (secondaries) {
    // Copper's plasmon energy, work function (keV) and Moller factor, as the transport
    // checksum test fixes them.
    Region_Info& material = *scene.sample.findRegion(1);
    material.plasmonEnergy = 0.0359;
    material.workFunction = 0.00465;
    material.mollerInit = 0.74133974450775575;
  }
  TrajectoryContext& context = benchscene::configureSeeded(scene, seed);
  // The histograms of depth span a fixed depth, the same for both builds: 1.5 um at
  // 20 keV, scaled with E^1.67 as the electron range.
  const double depthRange = 1500.0 * std::pow(energy / 20.0, 1.67);
  std::vector<long> energyBins(kBins, 0), depthBins(kBins, 0);
  Moments backscatteredEnergy, depth, elastic;
  long backscattered = 0;
  long secondaryYield = 0;
  for (long i = 0; i < electrons; ++i) {
    benchscene::Tally one;  // counts the secondary electrons that leave
    auto electron = trajtest::Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), energy);
    PendingSecondaries pending;
    trajtest::DepositTally deposits;
    runTrajectory(context, &deposits, *electron, secondaries ? &pending : nullptr);
    one.count(*electron);
    for (size_t k = 0; k < pending.size(); ++k) {
      runTrajectory(context, &deposits, *pending[k], &pending);
      one.count(*pending[k]);
    }
    secondaryYield += one.secondaryYield;
    double deepest = 0.0;
    int64_t events = 0;
    for (const trajectory_collision* c : electron->collisions) {
      if (c->z > deepest) deepest = c->z;
      if (c->type == CollisionKind::Atom) ++events;
    }
    depth.add(deepest);
    elastic.add(static_cast<double>(events));
    ++depthBins[static_cast<size_t>(bin(deepest / depthRange))];
    if (electron->flags & TrajectoryBackscattered) {
      ++backscattered;
      const double e = electron->collisions.back()->energy;
      backscatteredEnergy.add(e);
      ++energyBins[static_cast<size_t>(bin(e / energy))];
    }
  }
  const double n = static_cast<double>(electrons);
  const double eta = backscattered / n;
  const double delta = secondaryYield / n;
  std::printf("%s %g keV, %ld electrons, seed %d%s\n", formula.c_str(), energy, electrons, seed,
              secondaries ? ", secondaries" : "");
  std::printf("eta %.5f +- %.5f\n", eta, std::sqrt(eta * (1 - eta) / n));
  if (secondaries) std::printf("delta %.5f +- %.5f\n", delta, std::sqrt(delta / n));
  std::printf("backscattered energy keV %.5f +- %.5f\n", backscatteredEnergy.mean(), backscatteredEnergy.error());
  std::printf("deepest nm %.3f +- %.3f\n", depth.mean(), depth.error());
  std::printf("elastic per primary %.3f +- %.3f\n", elastic.mean(), elastic.error());
  printHistogram("energy-histogram", energyBins);
  printHistogram("depth-histogram", depthBins);
  return 0;
}
