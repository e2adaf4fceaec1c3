// The same scan with a gold sphere (r = 500 nm) lying on silicon 1e6 nm and 1e8 nm
// aside of the beam, 20 keV, default models, no secondaries: the electrons never meet
// the sphere, so the time and the counts must not depend on how far it lies. The beam
// starts where a scan point's primaries start (emitPrimaryElectron), above a tree that
// the sphere's distance makes 100 times larger. The two scenes alternate, each
// round timing both, in one run:
//   bench_far_object [electrons per round] [rounds]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "BenchScenes.h"
#include "Simulation/TrajectoryContext.h"

namespace {

struct FarScene {
  explicit FarScene(double distance) : aside(distance) {}
  double aside;
  trajtest::Scene scene;
  TrajectoryContext* context = nullptr;
  std::vector<double> seconds;
  long backscattered = 0;
  long electrons = 0;
  long points = 0;
};

void build(FarScene& far) {
  benchscene::useDefaultModels(far.scene, false);
  far.scene.region(1, "Si");
  far.scene.region(2, "");
  far.scene.region(3, "Au");
  far.scene.region(4, "");
  std::vector<CTriangle> triangles;
  scenes::addSubstrate(triangles, 1e5, 8);
  scenes::addSphere(triangles, Vector3(far.aside, 0.0, -500.0 - 1e-3), 500.0, 16, 32, 3, 4);
  far.scene.build(triangles);
  far.context = &benchscene::configureSeeded(far.scene);
}

void runRound(FarScene& far, long electrons) {
  trajtest::DepositTally deposits;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < electrons; ++i) {
    electron_trajectory electron;
    emitPrimaryElectron(Vector3(0.0, 0.0, -100.0), 20.0, electron, *far.context);
    runTrajectory(*far.context, &deposits, electron, nullptr);
    if (electron.flags & TrajectoryBackscattered) ++far.backscattered;
    far.points += static_cast<long>(electron.collisions.size());
  }
  far.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  far.electrons += electrons;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long electrons = argc > 1 ? std::atol(argv[1]) : 2000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!std::filesystem::is_directory(trajtest::mottFolder())) {
    std::fprintf(stderr, "Mott data not built\n");
    return 1;
  }
  FarScene near(1e6);
  FarScene far(1e8);
  build(near);
  build(far);
  for (int round = 0; round < rounds; ++round) {
    runRound(near, electrons);
    runRound(far, electrons);
    std::printf("round %d: 1e6 nm aside %.3f s, 1e8 nm aside %.3f s\n", round + 1, near.seconds.back(),
                far.seconds.back());
  }
  for (const FarScene* s : {&near, &far}) {
    const double n = static_cast<double>(s->electrons);
    const double eta = static_cast<double>(s->backscattered) / n;
    std::printf("sphere %g nm aside: tree %g nm, median %.3f s per %ld electrons, eta %.4f +- %.4f, points/e %.1f\n",
                s->aside, s->scene.sample.tree->size(), median(s->seconds), electrons, eta,
                std::sqrt(eta * (1 - eta) / n), static_cast<double>(s->points) / n);
  }
  std::printf("time 1e8 / 1e6 (medians): %.3f\n", median(far.seconds) / median(near.seconds));
  return 0;
}
