// Whole electron trajectories in bulk targets (C, Cu, Au at 1, 5 and 20 keV) with
// the screened Rutherford cross sections, which need no data files: electrons per
// second on one thread, and the points each one records.

#include <benchmark/benchmark.h>

#include <string>

#include "Simulation/TrajectoryScene.h"

namespace {

const char* const kTargets[] = {"C", "Cu", "Au"};

void BM_BulkTrajectory(benchmark::State& state) {
  const std::string formula = kTargets[state.range(0)];
  const double energy = static_cast<double>(state.range(1));
  trajtest::Scene scene;
  trajtest::buildBulk(scene, formula, 50000.0, 1);
  TrajectoryContext& context = scene.configure(777);
  trajtest::DepositTally deposits;
  int64_t points = 0;
  int64_t backscattered = 0;
  for (auto _ : state) {
    auto electron = trajtest::Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), energy);
    runTrajectory(context, &deposits, *electron, nullptr);
    points += static_cast<int64_t>(electron->collisions.size());
    if (electron->flags & TrajectoryBackscattered) ++backscattered;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(formula + " " + std::to_string(state.range(1)) + " keV");
  state.counters["points"] = static_cast<double>(points) / static_cast<double>(state.iterations());
  state.counters["eta"] = static_cast<double>(backscattered) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BulkTrajectory)->ArgsProduct({{0, 1, 2}, {1, 5, 20}});

}  // namespace
