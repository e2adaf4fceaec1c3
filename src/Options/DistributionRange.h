#pragma once
// The settings of one result histogram.

#include <cstdint>

// A range limit of exactly this value means "auto": the range is chosen when a
// scan point is prepared.
constexpr double kAutoRangeLimit = -4.0e34;

struct DistributionRange {
  int32_t enabled = 1;
  int32_t logarithmic = 0;
  int32_t divisions = 0;
  double maximum = kAutoRangeLimit;  // before the minimum, in memory and in blocks
  double minimum = kAutoRangeLimit;

  static bool isAuto(double limit) { return limit == kAutoRangeLimit; }
};
