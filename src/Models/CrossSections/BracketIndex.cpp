/*
 * Maps evenly spaced bucket edges, on a linear or log scale, to positions in a sorted table.
 */
#include "Models/CrossSections/BracketIndex.h"

#include <algorithm>
#include <cmath>

#include "Models/TabulatedInterpolation.h"

// Leaves the index empty for fewer than two entries, no buckets, a non-positive first entry on a
// log scale, or a span that is not positive and finite.
void BracketIndex::build(const std::vector<double>& table, Scale scale, int buckets) {
  start_.clear();
  buckets_ = 0;
  if (table.size() < 2 || buckets < 1) return;
  const bool logarithmic = scale == Scale::Logarithmic;
  if (logarithmic && !(table.front() > 0.0)) return;
  const double first = logarithmic ? std::log(table.front()) : table.front();
  const double last = logarithmic ? std::log(table.back()) : table.back();
  if (!(last > first) || !std::isfinite(last - first)) return;
  origin_ = first;
  scale_ = buckets / (last - first);
  buckets_ = buckets;
  start_.resize(static_cast<std::size_t>(buckets) + 3);
  // Entry j is the first index above edge j - 1: table 1..5, linear, 4 buckets gives 0, 1, 2, 3,
  // 4, 5, 5.
  for (int j = 0; j < buckets + 3; ++j) {
    const double edge = origin_ + (j - 1) / scale_;
    const double value = logarithmic ? std::exp(edge) : edge;
    start_[static_cast<std::size_t>(j)] =
        static_cast<uint32_t>(std::upper_bound(table.begin(), table.end(), value) - table.begin());
  }
}
