#include "Models/RandomNumberAlgoPress.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int64_t kBig = 1000000000;
constexpr int64_t kSeed = 161803398;
constexpr double kFactor = 1e-9;

struct PressSharedState {
  // Taken once per draw and never re-entered: a plain mutex, the cheapest lock the
  // shared sequence allows.
  std::mutex lock;
  int32_t table[56] = {};  // entries 1..55 used
  int inext = 0;
  int inextp = 0;
  bool initialised = false;
};

// Built on first use, so no generator depends on static-initialisation order.
PressSharedState& sharedState() {
  static PressSharedState state;
  return state;
}

void buildTable(PressSharedState& state, int64_t seed) {
  // The published absolute-value form in 64-bit arithmetic: every entry stays in
  // [0, 1e9) whatever the seed, so draws never reach 1 (|INT_MIN| fits too).
  int64_t mj = std::llabs(kSeed - std::llabs(seed)) % kBig;
  state.table[55] = static_cast<int32_t>(mj);
  int64_t mk = 1;
  for (int i = 1; i <= 54; ++i) {
    const int ii = (21 * i) % 55;
    state.table[ii] = static_cast<int32_t>(mk);
    mk = mj - mk;
    if (mk < 0) mk += kBig;
    mj = state.table[ii];
  }
  for (int pass = 0; pass < 4; ++pass) {
    for (int i = 1; i <= 55; ++i) {
      int64_t v = static_cast<int64_t>(state.table[i]) - state.table[1 + (i + 30) % 55];
      if (v < 0) v += kBig;
      state.table[i] = static_cast<int32_t>(v);
    }
  }
  state.inext = 0;
  state.inextp = 31;
  state.initialised = true;
}

}  // namespace

double RandomNumberAlgoPress::next() {
  PressSharedState& state = sharedState();
  std::lock_guard<std::mutex> guard(state.lock);
  for (;;) {
    if (storedSeed_ < 0 || !state.initialised) {
      buildTable(state, storedSeed_);
      storedSeed_ = 1;
    }
    if (++state.inext == 56) state.inext = 1;
    if (++state.inextp == 56) state.inextp = 1;
    int64_t mj = static_cast<int64_t>(state.table[state.inext]) - state.table[state.inextp];
    if (mj < 0) mj += kBig;
    state.table[state.inext] = static_cast<int32_t>(mj);
    const double value = static_cast<double>(mj) * kFactor;
    // Callers take logarithms of the value: keep it clear of zero.
    if (value >= 1e-8) return value;
  }
}

void RandomNumberAlgoPress::resetSharedStateForTests() {
  PressSharedState& state = sharedState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.initialised = false;
}
