#pragma once
// A faster bracketLow for one ascending table that never changes: the table's span
// (in the value itself or in its logarithm) is cut into equal buckets, and each
// bucket knows the few entries that can bracket a value falling into it, so a look-up
// searches those instead of the whole table. The answer is always exactly
// bracketLow's; values outside the span fall back on the full search.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Models/TabulatedInterpolation.h"

class BracketIndex {
 public:
  enum class Scale { Linear, Logarithmic };

  // Indexes table in buckets; without usable values (fewer than two entries, a flat
  // span, non-positive values on a logarithmic scale) every look-up searches fully.
  void build(const std::vector<double>& table, Scale scale, int buckets);

  // bracketLow(table, value) for the table it was built on; coordinate is value on a
  // linear scale and log(value) on a logarithmic one.
  // Inline: the transport asks it several times per elastic event.
  std::size_t bracket(const std::vector<double>& table, double value, double coordinate) const {
    const double* entries = table.data();
    return bracketBy(table.size(), value, coordinate, [entries](std::size_t i) { return entries[i]; });
  }

  // The same for a table of count entries read through entry(i), for tables whose
  // values lie interleaved with other fields.
  template <typename Entry>
  std::size_t bracketBy(std::size_t count, double value, double coordinate, Entry entry) const {
    const double t = (coordinate - origin_) * scale_;
    std::size_t from = 0, to = count;
    bool counted = false;
    if (t >= 0.0 && t < buckets_) {
      const auto b = static_cast<std::size_t>(t);
      from = start_[b];
      to = start_[b + 3];
      counted = to - from <= kCountedWindow;
    }
    std::size_t high = from;
    if (counted) {
      // Counting the entries not above value gives upper_bound's position in a sorted
      // run, without the branches a search mispredicts.
      for (std::size_t i = from; i < to; ++i) high += !(value < entry(i));
    } else {
      // upper_bound over [from, to).
      std::size_t n = to - from;
      while (n > 0) {
        const std::size_t half = n / 2;
        if (!(value < entry(high + half))) {
          high += half + 1;
          n -= half + 1;
        } else {
          n = half;
        }
      }
    }
    if (high == 0) return 0;
    return std::min(high - 1, count - 2);
  }

 private:
  // Windows up to this many entries are counted rather than searched.
  static constexpr std::size_t kCountedWindow = 16;

  double origin_ = 0.0;  // coordinate of the first entry
  double scale_ = 0.0;   // buckets per unit of coordinate
  int buckets_ = 0;
  // buckets_ + 3 counts: start_[j] is the number of entries not above the lower edge of
  // bucket j - 1. A value in bucket b has its answer among entries start_[b] to
  // start_[b + 3] - 1, a whole bucket of margin on each side against rounding.
  std::vector<uint32_t> start_;
};
