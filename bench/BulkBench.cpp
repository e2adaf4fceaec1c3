// Whole electrons in bulk targets with the default physical models: C, Cu and Au at
// 1, 5 and 20 keV, bare, with secondary electrons, with the energy matrix and with
// both. Reports electrons per second on one thread and nanoseconds per elastic
// event.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchScenes.h"

namespace {

struct Target {
  const char* formula;
  double plasmon;  // keV
  double work;     // keV
};
const Target kTargets[] = {{"C", 0.0247, 0.005}, {"Cu", 0.0359, 0.00465}, {"Au", 0.0299, 0.0051}};

void BM_Bulk(benchmark::State& state) {
  const Target& target = kTargets[state.range(0)];
  const std::string formula = target.formula;
  const double energy = static_cast<double>(state.range(1));
  const int extras = static_cast<int>(state.range(2));
  if (!std::filesystem::is_directory(trajtest::mottFolder())) {
    state.SkipWithError("Mott data not built");
    return;
  }
  trajtest::Scene scene;
  benchscene::useDefaultModels(scene, extras & benchscene::ExtrasSecondaries);
  trajtest::buildBulk(scene, formula, 50000.0, 1);
  if (extras & benchscene::ExtrasSecondaries)
    benchscene::setSecondaryData(*scene.sample.findRegion(1), target.plasmon, target.work);
  TrajectoryContext& context = benchscene::configureSeeded(scene);
  // The default grid of a new simulation: 50 cells a side over 1000 nm.
  EnergyMatrix matrix(scene.options, 0.0, 0.0, 0.0);
  benchscene::Follower follower(context, extras & benchscene::ExtrasSecondaries,
                                (extras & benchscene::ExtrasEnergyMatrix) ? &matrix : nullptr);
  benchscene::Tally tally;
  for (auto _ : state) follower.run(Vector3(0, 0, -1), energy, tally);
  tally.report(state);
  state.SetLabel(formula + " " + std::to_string(state.range(1)) + " keV" + benchscene::extrasLabel(extras));
}

BENCHMARK(BM_Bulk)->ArgsProduct({{0, 1, 2}, {1, 5, 20}, {0, 1, 2, 3}});

// Secondary electrons as a user runs them: the default ten generations, with the
// default models or with the set the program proposes with secondaries, in Cu and Au
// at 1 and 5 keV. The Moller factor comes from the element table beside the program.
void BM_BulkSecondaries(benchmark::State& state) {
  const Target& target = kTargets[state.range(0)];
  const std::string formula = target.formula;
  const double energy = static_cast<double>(state.range(1));
  const bool monsel = state.range(2) != 0;
  if (!std::filesystem::is_directory(trajtest::mottFolder())) {
    state.SkipWithError("Mott data not built");
    return;
  }
  trajtest::Scene scene;
  if (monsel)
    benchscene::useMonselModels(scene);
  else
    benchscene::useDefaultModels(scene, true);
  scene.options.physicModel.maxSecondaryOrder = 10;
  trajtest::buildBulk(scene, formula, 50000.0, 1, target.plasmon, target.work);
  TrajectoryContext& context = benchscene::configureSeeded(scene);
  benchscene::Follower follower(context, true, nullptr);
  benchscene::Tally tally;
  for (auto _ : state) follower.run(Vector3(0, 0, -1), energy, tally);
  tally.report(state);
  state.SetLabel(formula + " " + std::to_string(state.range(1)) + " keV +SE(order<=10) " +
                 (monsel ? "Monsel set" : "default models"));
}

BENCHMARK(BM_BulkSecondaries)->ArgsProduct({{1, 2}, {1, 5}, {0, 1}});

}  // namespace
