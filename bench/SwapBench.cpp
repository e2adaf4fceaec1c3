// The swap manager's bookkeeping for a large scan, without files:
//   BM_SwapRecencyPass    one pass of the recency walk over N scan points that are all
//                         busy (none can be written out), each let go before the pass
//                         (untimed) so that the walk looks at every one of them again:
//                         the moves from list to list, not the files, are timed
//   BM_SwapLoadAndClose   what opening and closing a scan of N points costs the swap
//                         manager: the points (nothing to write, as without
//                         distributions) are added to a group under a budget they
//                         exceed, so that the swap thread tries to make room after each
//                         request, then removed; with one wait per point (0) or per
//                         batch (1), as the file reader adds them

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/SwapTestTypes.h"
#include "support/TempDir.h"

namespace {

struct Scan {
  explicit Scan(int points) {
    holder->thread->setBudget(int64_t{1} << 50);  // the swap thread itself never writes
    for (int i = 0; i < points; ++i) {
      items.push_back(group.createItem("payload--" + std::to_string(i % 10)));
      items.back()->busy = true;
    }
  }
  TempDir folder;
  std::unique_ptr<SwapHolder> holder = std::make_unique<SwapHolder>(folder.path());
  simtest::TestGroup group{*holder};
  std::vector<simtest::TestItem*> items;
};

void BM_SwapRecencyPass(benchmark::State& state) {
  static std::map<int, std::unique_ptr<Scan>> scans;  // built once per size: creation is not timed
  std::unique_ptr<Scan>& scan = scans[static_cast<int>(state.range(0))];
  if (!scan) scan = std::make_unique<Scan>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    for (simtest::TestItem* item : scan->items) scan->group.group().letGo(item);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scan->group.swapOutUntilUnderLimit());
  }
  state.counters["ns/point"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwapRecencyPass)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SwapLoadAndClose(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const bool batched = state.range(1) != 0;
  TempDir folder;
  SwapHolder holder(folder.path());
  holder.thread->setBudget(1);
  for (auto _ : state) {
    simtest::TestGroup group(holder);
    if (batched) {
      group.createItems(std::vector<std::string>(static_cast<std::size_t>(points), ""));
    } else {
      for (int i = 0; i < points; ++i) group.createItem("");
    }
    group.removeAll();
  }
  state.counters["per point"] = benchmark::Counter(static_cast<double>(state.iterations() * points),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwapLoadAndClose)
    ->Args({20000, 0})
    ->Args({200000, 0})
    ->Args({20000, 1})
    ->Args({200000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
