#pragma once
// How the launcher shares a simulation's scan points among thread items: about
// pointsPerThread points per group, but at least as many groups as threads may run,
// and never more groups than points. Point k goes to group k mod m, so each group
// holds points spread over the whole scan.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// m = min(max(n / p, t), n). A p below 1 counts as 1 (the caller refuses such values
// before launching; this only keeps the division defined).
inline std::size_t scanPointGroupCount(std::size_t n, int32_t pointsPerThread, int32_t maxThreads) {
  const std::size_t p = pointsPerThread < 1 ? 1 : static_cast<std::size_t>(pointsPerThread);
  std::size_t wanted = n / p;
  if (maxThreads > 0 && wanted < static_cast<std::size_t>(maxThreads)) wanted = static_cast<std::size_t>(maxThreads);
  return std::min(wanted, n);
}

// Deals items, taken in order, into scanPointGroupCount groups.
template <class T>
std::vector<std::vector<T>> dealScanPoints(const std::vector<T>& items, int32_t pointsPerThread, int32_t maxThreads) {
  const std::size_t m = scanPointGroupCount(items.size(), pointsPerThread, maxThreads);
  std::vector<std::vector<T>> groups(m);
  for (std::size_t k = 0; k < items.size(); ++k) groups[k % m].push_back(items[k]);
  return groups;
}
