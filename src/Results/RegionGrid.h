#pragma once
// The region of the sample at the centre of every Cartesian cell of an energy grid,
// found by casting a +z ray from the bottom of the sample's oct-tree up to the
// centre and keeping the region of the last surface crossed.

#include <cstddef>
#include <vector>

class Region_Info;
class quivex_sample;

struct RegionGrid {
  int di = 0, dj = 0, dk = 0;
  std::vector<const Region_Info*> cells;  // (i * dj + j) * dk + k; null: no region

  const Region_Info* at(int i, int j, int k) const {
    return cells[(static_cast<size_t>(i) * static_cast<size_t>(dj) + static_cast<size_t>(j)) * static_cast<size_t>(dk) +
                 static_cast<size_t>(k)];
  }
};

// Cells of size (dx, dy, dz) from the lower corner (xmin, ymin, zmin). A sample
// without an oct-tree gives null everywhere.
RegionGrid buildRegionGrid(const quivex_sample& sample, int nx, int ny, int nz, double xmin, double ymin, double zmin,
                           double dx, double dy, double dz);

// The region a +z ray from the tree's lower bound at (x, y) is in when it reaches z.
const Region_Info* regionBelowPoint(const quivex_sample& sample, double x, double y, double z);
