#include "Models/CrossSections/BracketIndex.h"

#include <algorithm>
#include <cmath>

#include "Models/TabulatedInterpolation.h"

namespace {

// Windows up to this many entries are counted rather than searched.
constexpr std::size_t kCountedWindow = 16;

std::size_t clampBracket(std::size_t high, std::size_t size) {
  if (high == 0) return 0;
  return std::min(high - 1, size - 2);
}

}  // namespace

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
  for (int j = 0; j < buckets + 3; ++j) {
    const double edge = origin_ + (j - 1) / scale_;
    const double value = logarithmic ? std::exp(edge) : edge;
    start_[static_cast<std::size_t>(j)] =
        static_cast<uint32_t>(std::upper_bound(table.begin(), table.end(), value) - table.begin());
  }
}

std::size_t BracketIndex::bracket(const std::vector<double>& table, double value, double coordinate) const {
  const double t = (coordinate - origin_) * scale_;
  if (!(t >= 0.0 && t < buckets_)) return bracketLow(table, value);
  const auto b = static_cast<std::size_t>(t);
  const std::size_t from = start_[b];
  const std::size_t to = start_[b + 3];
  std::size_t high;
  if (to - from <= kCountedWindow) {
    // Counting the entries not above value gives upper_bound's position in a sorted
    // run, without the branches a search mispredicts.
    const double* entries = table.data();
    high = from;
    for (std::size_t i = from; i < to; ++i) high += !(value < entries[i]);
  } else {
    high = static_cast<std::size_t>(std::upper_bound(table.begin() + from, table.begin() + to, value) - table.begin());
  }
  return clampBracket(high, table.size());
}
