#pragma once
// The portable subtractive generator of Press et al. (after Knuth). Its table is
// shared by the whole process: every Press generator continues one sequence, and
// runs are not reproducible across threads. Threads take the sequence in blocks
// under one process-wide lock; on one thread the values follow the table exactly.

#include <atomic>
#include <cstdint>

#include "Models/IRandomNumberAlgo.h"

class RandomNumberAlgoPress final : public IRandomNumberAlgo {
 public:
  // Values a thread takes from the shared table at once.
  static constexpr int kBlockSize = 1024;

  // Values lie in [1e-8, 1).
  double next() override { return draw(); }
  // next() for callers that know they hold this algorithm: a draw from a full, current
  // block, the usual case, runs in the caller; everything else is left to nextSlow.
  double draw() {
    ThreadBlock& block = threadBlock_;
    if (storedSeed_ >= 0 && block.cursor < block.size &&
        block.epoch == tableEpoch_.value.load(std::memory_order_relaxed)) {
      const double value = static_cast<double>((block.values + kHistory)[block.cursor++]) * 1e-9;
      if (value >= 1e-8) return value;
    }
    return nextSlow();
  }
  // N draws at once, exactly as N calls of draw() give them, where all N come from a
  // full, current block (the usual case); false, with nothing drawn, otherwise.
  template <int N>
  bool drawSeveral(double (&values)[N]) {
    ThreadBlock& block = threadBlock_;
    if (!(storedSeed_ >= 0 && block.cursor <= block.size - N &&
          block.epoch == tableEpoch_.value.load(std::memory_order_relaxed)))
      return false;
    const int32_t* next = block.values + kHistory + block.cursor;
    bool plain = true;
    for (int i = 0; i < N; ++i) {
      values[i] = static_cast<double>(next[i]) * 1e-9;
      plain &= values[i] >= 1e-8;
    }
    if (plain) block.cursor += N;
    return plain;
  }
  // Only stores the seed. A positive seed counts only if the shared table has
  // never been built; a negative one rebuilds the table at this object's next draw.
  void seed(int seed) override { storedSeed_ = seed; }

  int storedSeed() const { return storedSeed_; }

  // Tests only: forget the shared table so the next draw builds it again.
  static void resetSharedStateForTests();

 private:
  // Values of history the table update reads back.
  static constexpr int kHistory = 55;

  // Each thread takes the shared sequence a block at a time, so the lock is taken once
  // per block instead of once per draw: with many threads a lock per draw made every
  // thread wait on the table's cache lines. On one thread the values come in exactly
  // the order the table gives them. The block holds the table's integers; values below
  // 1e-8 are skipped at the draw, because callers take logarithms of them. A plain
  // type behind __thread, zeroed before any use, so an inline draw in any file reaches
  // it straight, with no call to a thread-local initialiser.
  struct ThreadBlock {
    int32_t values[kHistory + kBlockSize];  // 55 values of history, then the block
    int cursor;
    int size;
    uint64_t epoch;
  };
  // Raised (under the shared state's lock) by every table build: a thread's block taken
  // before it belongs to a sequence that no longer exists. Every draw reads it, so it
  // has a cache line of its own, away from the table that every refill writes, and is
  // initialised as a constant, so a draw needs no first-use check to reach it.
  struct alignas(64) Epoch {
    std::atomic<uint64_t> value{1};
  };

  // The table's build, the refill and the return at thread end (in the source file).
  struct Shared;

  double nextSlow();
  void takeBlock();

  // Local-exec: the engine links into programs only, where a thread's block then sits
  // at a fixed offset from the thread pointer, reached in the draw's own instructions.
  static __thread ThreadBlock threadBlock_ __attribute__((tls_model("local-exec")));
  static Epoch tableEpoch_;

  int storedSeed_ = 0;
};
