#include "Models/RandomNumberAlgoPress.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace {

constexpr int64_t kBig = 1000000000;
constexpr int64_t kSeed = 161803398;
constexpr double kFactor = 1e-9;
constexpr int kBlockSize = RandomNumberAlgoPress::kBlockSize;

struct PressSharedState {
  std::mutex lock;
  // The last 55 values of the sequence, oldest first: x[n] = x[n-55] - x[n-24]
  // (mod 1e9) is the published table update read in sequence order.
  int32_t history[55] = {};
  bool initialised = false;
  // Values a finished thread took from the table but never used, handed out before
  // the table moves on, so one thread after another sees the one sequence unbroken.
  std::deque<std::vector<int32_t>> returned;
};

// Built on first use and never destroyed: threads return their unused values to it
// when they end, which may be after static destruction has begun.
PressSharedState& sharedState() {
  static PressSharedState* state = new PressSharedState;
  return *state;
}

}  // namespace

struct RandomNumberAlgoPress::Shared {
  static void buildTable(PressSharedState& state, int64_t seed) {
    // The published absolute-value form in 64-bit arithmetic: every entry stays in
    // [0, 1e9) whatever the seed, so draws never reach 1 (|INT_MIN| fits too).
    int32_t table[56] = {};  // entries 1..55, as published
    int64_t mj = std::llabs(kSeed - std::llabs(seed)) % kBig;
    table[55] = static_cast<int32_t>(mj);
    int64_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
      const int ii = (21 * i) % 55;
      table[ii] = static_cast<int32_t>(mk);
      mk = mj - mk;
      if (mk < 0) mk += kBig;
      mj = table[ii];
    }
    for (int pass = 0; pass < 4; ++pass) {
      for (int i = 1; i <= 55; ++i) {
        int64_t v = static_cast<int64_t>(table[i]) - table[1 + (i + 30) % 55];
        if (v < 0) v += kBig;
        table[i] = static_cast<int32_t>(v);
      }
    }
    // With the published starting indices (0 and 31) the first draw replaces entry 1
    // by entry 1 minus entry 32: entry i holds the value drawn 56 - i draws ago.
    std::copy(table + 1, table + 56, state.history);
    state.initialised = true;
    state.returned.clear();
    tableEpoch_.value.fetch_add(1, std::memory_order_relaxed);
  }

  static int32_t* blockStart(ThreadBlock& block) { return block.values + kHistory; }

  // Hands the unused rest of this thread's block back when the thread ends.
  struct ReturnOnThreadExit {
    ~ReturnOnThreadExit() {
      ThreadBlock& block = threadBlock_;
      if (block.cursor >= block.size) return;
      PressSharedState& state = sharedState();
      std::lock_guard<std::mutex> guard(state.lock);
      if (block.epoch != tableEpoch_.value.load(std::memory_order_relaxed)) return;
      const int32_t* start = blockStart(block);
      state.returned.emplace_back(start + block.cursor, start + block.size);
      block.cursor = block.size;
    }
  };

  // Called under the lock. A block left from before a table build is dropped: its
  // sequence is gone.
  static void refill(PressSharedState& state, ThreadBlock& block) {
    int32_t* start = blockStart(block);
    if (!state.returned.empty()) {
      const std::vector<int32_t>& chunk = state.returned.front();
      std::copy(chunk.begin(), chunk.end(), start);
      block.size = static_cast<int>(chunk.size());
      state.returned.pop_front();
    } else {
      // Runs of 24 values depend only on values drawn before the run, so each run
      // is computed at once; this keeps the time under the lock short.
      int32_t* x = block.values;
      std::copy(state.history, state.history + 55, x);
      // Whole runs have a fixed length, which lets the compiler compute several values
      // of a run at once.
      const auto next = [x](int k) {
        const int32_t v = x[k - 55] - x[k - 24];
        x[k] = v < 0 ? v + static_cast<int32_t>(kBig) : v;
      };
      constexpr int kEnd = 55 + kBlockSize;
      int n = 55;
      for (; n + 24 <= kEnd; n += 24)
        for (int k = 0; k < 24; ++k) next(n + k);
      for (; n < kEnd; ++n) next(n);
      std::copy(x + kBlockSize, x + kBlockSize + 55, state.history);
      block.size = kBlockSize;
    }
    block.cursor = 0;
    block.epoch = tableEpoch_.value.load(std::memory_order_relaxed);
  }
};

__thread RandomNumberAlgoPress::ThreadBlock RandomNumberAlgoPress::threadBlock_;
RandomNumberAlgoPress::Epoch RandomNumberAlgoPress::tableEpoch_;

// Out of line, so that a draw from a full block saves no registers: the table build
// and a refill, under the lock.
__attribute__((noinline)) void RandomNumberAlgoPress::takeBlock() {
  ThreadBlock& block = threadBlock_;
  thread_local Shared::ReturnOnThreadExit returnOnExit;
  (void)returnOnExit;
  PressSharedState& state = sharedState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (storedSeed_ < 0 || !state.initialised) {
    Shared::buildTable(state, storedSeed_);
    storedSeed_ = 1;
  }
  if (block.cursor >= block.size || block.epoch != tableEpoch_.value.load(std::memory_order_relaxed)) {
    Shared::refill(state, block);
  }
}

__attribute__((noinline)) double RandomNumberAlgoPress::nextSlow() {
  ThreadBlock& block = threadBlock_;
  for (;;) {
    if (storedSeed_ < 0 || block.cursor >= block.size ||
        block.epoch != tableEpoch_.value.load(std::memory_order_relaxed)) {
      takeBlock();
    }
    const double value = static_cast<double>(Shared::blockStart(block)[block.cursor++]) * kFactor;
    if (value >= 1e-8) return value;
  }
}

void RandomNumberAlgoPress::resetSharedStateForTests() {
  PressSharedState& state = sharedState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.initialised = false;
  state.returned.clear();
  tableEpoch_.value.fetch_add(1, std::memory_order_relaxed);
}
