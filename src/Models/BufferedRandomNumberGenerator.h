#pragma once
// A generator that hands out blocks of 1024 values drawn from a shared source,
// so that its users take the source's lock once per block rather than per value.

#include <cstddef>
#include <mutex>
#include <vector>

#include "Models/RandomNumberGenerator.h"
#include "Models/SharedRandomNumberGenerator.h"

template <int N>
class BufferedRandomNumberGenerator final : public IRandomNumberGenerator {
 public:
  static constexpr int kBlockSize = 1024;

  // On the process-wide shared generator.
  BufferedRandomNumberGenerator() : source_(sharedRandomNumberGenerator()) {
    static_assert(N == RandomBoostLaggedFibonacci607, "the shared source is of type 3");
  }
  // On `source`, which must outlive this generator.
  explicit BufferedRandomNumberGenerator(RandomNumberGenerator<N>& source) : source_(source) {}

  // Seeds the source, then takes a fresh block, both under the source's mutex so
  // that no other refill comes in between.
  void seed(int seed) override {
    std::lock_guard<std::recursive_mutex> guard(source_.mutex());
    source_.seed(seed);
    fillLocked();
  }

  double next() override {
    if (cursor_ == buffer_.size()) refill();
    return buffer_[cursor_++];
  }

  int algorithmId() const override { return N; }
  IRandomNumberGenerator& source() override { return source_; }

  // The next block of kBlockSize values, drawn in order from the source under its
  // mutex. The first block is taken at the first draw, not at construction: one
  // detector per scan point holds one of these, and most never draw.
  void refill() {
    std::lock_guard<std::recursive_mutex> guard(source_.mutex());
    fillLocked();
  }

 private:
  void fillLocked() {
    buffer_.resize(static_cast<size_t>(blockSize_));
    for (double& value : buffer_) value = source_.next();
    cursor_ = 0;
  }

  int blockSize_ = kBlockSize;
  std::vector<double> buffer_;  // empty until the first block
  size_t cursor_ = 0;
  RandomNumberGenerator<N>& source_;
};
