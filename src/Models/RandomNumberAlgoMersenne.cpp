/*
 * Keeps one Mersenne state for the whole process, built on first use in sharedState, and serves
 * every RandomNumberAlgoMersenne from it. next takes the lock, regenerates all 624 words whenever
 * the index has run past them (seeding with 4357 first if no seed was ever set), tempers one word
 * and scales it to [0, 1], retrying until the value lies in [0.0001, 0.99999]. seed and the test
 * reset take the same lock and only rewrite the words or the index, so the next draw picks up the
 * change.
 */
#include "Models/RandomNumberAlgoMersenne.h"

#include <cstdint>
#include <mutex>

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;
constexpr uint32_t kDefaultSeed = 4357u;
// One past kN, so next tells "never seeded" from "every word used" inside the same index >= kN
// test.
constexpr int kNeverSeeded = kN + 1;

struct MersenneSharedState {
  // Taken once per draw and never re-entered: a plain mutex, the cheapest lock the
  // shared sequence allows.
  std::mutex lock;
  uint32_t words[kN] = {};
  int index = kNeverSeeded;
};

MersenneSharedState& sharedState() {
  static MersenneSharedState state;
  return state;
}

void seedWords(MersenneSharedState& state, uint32_t seed) {
  state.words[0] = seed;
  // Setting index to kN makes the first draw after seeding regenerate all words before reading
  // any.
  for (int i = 1; i < kN; ++i) state.words[i] = state.words[i - 1] * 69069u;  // mod 2^32
  state.index = kN;
}

void regenerate(MersenneSharedState& state) {
  uint32_t* mt = state.words;
  auto mix = [](uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  };
  int k = 0;
  // Split into three loops because mt[k + kM] would run off the end after kN - kM words: the
  // second loop wraps back by kM - kN, and the last word pairs with word 0.
  for (; k < kN - kM; ++k) mt[k] = mix(mt[k], mt[k + 1], mt[k + kM]);
  for (; k < kN - 1; ++k) mt[k] = mix(mt[k], mt[k + 1], mt[k + (kM - kN)]);
  mt[kN - 1] = mix(mt[kN - 1], mt[0], mt[kM - 1]);
  state.index = 0;
}

}  // namespace

double RandomNumberAlgoMersenne::next() {
  MersenneSharedState& state = sharedState();
  std::lock_guard<std::mutex> guard(state.lock);
  for (;;) {
    if (state.index >= kN) {
      if (state.index == kNeverSeeded) seedWords(state, kDefaultSeed);
      regenerate(state);
    }
    uint32_t y = state.words[state.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    const double value = static_cast<double>(y) / 4294967295.0;
    // Values outside the range are thrown away and another word is drawn, so the result is never 0
    // or 1.
    if (value >= 0.0001 && value <= 0.99999) return value;
  }
}

void RandomNumberAlgoMersenne::seed(int seed) {
  MersenneSharedState& state = sharedState();
  // Serialised with the draws of other threads, which read the same words.
  std::lock_guard<std::mutex> guard(state.lock);
  // A negative seed keeps its bit pattern as an unsigned word.
  seedWords(state, seed == 0 ? kDefaultSeed : static_cast<uint32_t>(seed));
}

void RandomNumberAlgoMersenne::resetSharedStateForTests() {
  MersenneSharedState& state = sharedState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.index = kNeverSeeded;
}
