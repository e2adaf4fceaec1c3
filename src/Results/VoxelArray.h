#pragma once
// A dense 3-D array of doubles: cell (i, j, k) is element (i * dj + j) * dk + k.

#include <cstddef>
#include <vector>

struct VoxelArray {
  int di = 0;
  int dj = 0;
  int dk = 0;
  std::vector<double> values;

  // di x dj x dk zeros; a negative dimension counts as 0.
  void create(int i, int j, int k) {
    di = i > 0 ? i : 0;
    dj = j > 0 ? j : 0;
    dk = k > 0 ? k : 0;
    values.assign(static_cast<size_t>(di) * static_cast<size_t>(dj) * static_cast<size_t>(dk), 0.0);
  }
  // No cells, storage given back.
  void release() {
    di = dj = dk = 0;
    std::vector<double>().swap(values);
  }
  size_t index(int i, int j, int k) const {
    return (static_cast<size_t>(i) * static_cast<size_t>(dj) + static_cast<size_t>(j)) * static_cast<size_t>(dk) +
           static_cast<size_t>(k);
  }
  double& at(int i, int j, int k) { return values[index(i, j, k)]; }
  double at(int i, int j, int k) const { return values[index(i, j, k)]; }
  // True when the dimensions describe exactly the stored values.
  bool consistent() const { return values.size() == static_cast<size_t>(di) * static_cast<size_t>(dj) * static_cast<size_t>(dk); }
};
