// The swap manager's bookkeeping for a large scan: one pass of the recency walk over
// N scan points that are all busy (none can be written out), so that only the moves to
// the back of the least-recently-used list are timed, not the files. A swap-out pass
// over a scan makes one such move per point it visits.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "Simulation/SwapTestTypes.h"
#include "support/TempDir.h"

namespace {

struct Scan {
  explicit Scan(int points) {
    holder->thread->setBudget(int64_t{1} << 50);  // the swap thread itself never writes
    for (int i = 0; i < points; ++i) group.createItem("payload--" + std::to_string(i % 10))->busy = true;
  }
  TempDir folder;
  std::unique_ptr<SwapHolder> holder = std::make_unique<SwapHolder>(folder.path());
  simtest::TestGroup group{*holder};
};

void BM_SwapRecencyPass(benchmark::State& state) {
  static std::map<int, std::unique_ptr<Scan>> scans;  // built once per size: creation is not timed
  std::unique_ptr<Scan>& scan = scans[static_cast<int>(state.range(0))];
  if (!scan) scan = std::make_unique<Scan>(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scan->group.swapOutUntilUnderLimit());
  state.counters["ns/point"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwapRecencyPass)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
