#pragma once
// A generator that returns given values in order and counts its draws, so a
// test can pick the value each draw receives and see how many were taken.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "Models/IRandomNumberGenerator.h"

class ScriptedRandomNumberGenerator final : public IRandomNumberGenerator {
 public:
  ScriptedRandomNumberGenerator() = default;
  ScriptedRandomNumberGenerator(std::initializer_list<double> values) : values_(values) {}

  void script(std::initializer_list<double> values) {
    values_ = values;
    next_ = 0;
  }
  void seed(int) override {}
  double next() override {
    ++draws_;
    if (next_ >= values_.size()) {
      ADD_FAILURE() << "draw " << draws_ << " beyond the scripted values";
      return 0.5;
    }
    return values_[next_++];
  }
  int algorithmId() const override { return -1; }
  IRandomNumberGenerator& source() override { return *this; }

  std::size_t draws() const { return draws_; }

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
  std::size_t draws_ = 0;
};
