// A line scan across a gold sphere lying on a silicon substrate at 10 keV with the
// default physical models: most flights cross cells and triangles, so this measures
// the geometry side of the transport. One electron per iteration, the beam moving
// to the next of 21 positions across the sphere each time.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchScenes.h"

namespace {

constexpr double kRadius = 250.0;  // nm
constexpr int kPositions = 21;

void BM_LineScanSphere(benchmark::State& state) {
  if (!std::filesystem::is_directory(trajtest::mottFolder())) {
    state.SkipWithError("Mott data not built");
    return;
  }
  const int rings = static_cast<int>(state.range(0));
  trajtest::Scene scene;
  benchscene::useDefaultModels(scene, false);
  scene.region(1, "Si");
  scene.region(2, "");
  scene.region(3, "Au");
  scene.region(4, "");
  std::vector<CTriangle> triangles;
  scenes::addSubstrate(triangles, 5000.0, 8);
  // Resting on the surface z = 0; its outside is vacuum like the substrate's.
  scenes::addSphere(triangles, Vector3(0.0, 0.0, -kRadius - 1e-3), kRadius, rings, 2 * rings, 3, 4);
  scene.build(triangles);
  TrajectoryContext& context = benchscene::configureSeeded(scene);
  benchscene::Follower follower(context, false, nullptr);
  benchscene::Tally tally;
  int position = 0;
  for (auto _ : state) {
    const double x = -1.6 * kRadius + 3.2 * kRadius * position / (kPositions - 1);
    follower.run(Vector3(x, 0.0, -2.0 * kRadius - 10.0), 10.0, tally);
    position = (position + 1) % kPositions;
  }
  tally.report(state);
  state.counters["triangles"] = static_cast<double>(triangles.size());
  state.counters["nodes"] = static_cast<double>(scene.sample.tree->countNodes());
  state.SetLabel("Au sphere r 250 nm on Si, 10 keV, " + std::to_string(triangles.size()) + " triangles");
}

BENCHMARK(BM_LineScanSphere)->Arg(16)->Arg(64);

}  // namespace
