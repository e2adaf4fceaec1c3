// A fixed number of whole electrons in one bulk target with the default models, for
// instruction counts under callgrind (which the machine's load does not change):
//   valgrind --tool=callgrind bench_count [formula] [keV] [electrons]
// Run it with 0 electrons too: the difference is the cost of the electrons alone.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchScenes.h"

int main(int argc, char** argv) {
  const std::string formula = argc > 1 ? argv[1] : "Cu";
  const double energy = argc > 2 ? std::atof(argv[2]) : 20.0;
  const long electrons = argc > 3 ? std::atol(argv[3]) : 200;
  if (!std::filesystem::is_directory(trajtest::mottFolder())) {
    std::fprintf(stderr, "Mott data not built\n");
    return 1;
  }
  trajtest::Scene scene;
  benchscene::useDefaultModels(scene, false);
  trajtest::buildBulk(scene, formula, 50000.0, 1);
  TrajectoryContext& context = benchscene::configureSeeded(scene);
  benchscene::Follower follower(context, false, nullptr);
  benchscene::Tally tally;
  for (long i = 0; i < electrons; ++i) follower.run(Vector3(0, 0, -1), energy, tally);
  std::printf("%s %g keV: %ld electrons, %lld elastic events, eta %.4f\n", formula.c_str(), energy,
              electrons, static_cast<long long>(tally.elasticEvents),
              electrons ? static_cast<double>(tally.backscattered) / static_cast<double>(electrons) : 0.0);
  return 0;
}
