/*
 * Holds the geometry and cells of an energy-by-position grid. allocate derives the layout, centre,
 * sizes and cell counts from the distribution options, storing a cylinder as 1 x rings x layers
 * and a ball as 1 x 1 x shells, then zeroes the cells. writeVoxels and readVoxels move the raw
 * cell block through a stream. energyGridCellCount and checkEnergyGridFits let a reader reject
 * options whose cells cannot fit in the rest of a file before anything is allocated.
 */
#include "Results/EnergyMatrix.h"

#include <initializer_list>
#include <istream>
#include <ostream>

#include "Options/simulation_options.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

EnergyMatrix::EnergyMatrix(const simulation_options& options, double x, double y, double z)
    : EnergyMatrix(options.distributions, x, y, z) {}

// Qualified, so that the constructor runs this class's allocate and never a derived override.
EnergyMatrix::EnergyMatrix(const OptionsDistributions& distributions, double x, double y, double z) {
  EnergyMatrix::allocate(distributions, x, y, z);
}

// Capacity rather than size, so space reserved beyond the cells also counts.
int64_t EnergyMatrix::memorySize() const { return 140 + 8 * static_cast<int64_t>(voxels.values.capacity()); }

void EnergyMatrix::clear() {
  radius = 0.0;
  for (int a = 0; a < 3; ++a) {
    centre[a] = 0.0;
    size[a] = 0.0;
  }
  radialDivisions = 0;
  nx = ny = nz = 0;
  layout = 0;
  voxels.release();
}

void EnergyMatrix::allocate(const simulation_options& options, double x, double y, double z) {
  allocate(options.distributions, x, y, z);
}

void EnergyMatrix::allocate(const OptionsDistributions& d, double x, double y, double z) {
  if (d.energyGridLayout != GridCartesian && d.energyGridLayout != GridCylindric &&
      d.energyGridLayout != GridSpheric)
    return;
  const double point[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    // Mode 0 takes gridCentre as absolute, mode 1 adds the scan point, and any other value centres
    // the grid at the origin. Example: gridCentre (0, 0, -500) with point (10, 20, 0) in mode 1
    // gives (10, 20, -500).
    if (d.gridRelativeToScanPoint == 0)
      centre[a] = d.gridCentre[a];
    else if (d.gridRelativeToScanPoint == 1)
      centre[a] = d.gridCentre[a] + point[a];
    else
      centre[a] = 0.0;
  }
  layout = d.energyGridLayout;
  switch (d.energyGridLayout) {
    case GridCartesian:
      nx = d.cartesianDivisions[0];
      ny = d.cartesianDivisions[1];
      nz = d.cartesianDivisions[2];
      for (int a = 0; a < 3; ++a) size[a] = d.cartesianSize[a];
      radius = 0.0;
      radialDivisions = 0;
      break;
    case GridCylindric:
      radialDivisions = d.cylindricRadiusDivisions;
      radius = d.cylindricRadiusSize;
      size[0] = size[1] = 0.0;
      size[2] = d.cylindricDepthSize;
      nx = 1;
      ny = radialDivisions;
      nz = d.cylindricDepthDivisions;
      break;
    default:  // GridSpheric
      radialDivisions = d.sphericDivisions;
      radius = d.sphericSize;
      size[0] = size[1] = size[2] = 0.0;
      nx = ny = 1;
      nz = radialDivisions;
      break;
  }
  zero();
}

void EnergyMatrix::releaseVoxels() { voxels.release(); }

void EnergyMatrix::zero() { voxels.create(nx, ny, nz); }

void EnergyMatrix::writeVoxels(std::ostream& out) const {
  // Cells the array does not hold (released voxels) are written as 0, so that the
  // block always has the size its reader expects.
  const bool held = voxels.consistent() && voxels.di == nx && voxels.dj == ny && voxels.dk == nz;
  // The cells in i, j, k order, which is the array's own.
  const auto cells = nx > 0 && ny > 0 && nz > 0 ? static_cast<std::size_t>(cellCount()) : std::size_t{0};
  writeDoubles(out, held ? voxels.values.data() : nullptr, cells);
}

void EnergyMatrix::readVoxels(std::istream& in) {
  // An empty grid reads nothing, matching writeVoxels, which writes no cells for it.
  if (nx <= 0 || ny <= 0 || nz <= 0) return;
  checkCountFits(in, cellCount(), 8, "energy matrix cells");
  if (!(voxels.consistent() && voxels.di == nx && voxels.dj == ny && voxels.dk == nz)) zero();
  for (double& value : voxels.values) value = readDouble(in);
  if (!in) throw quivex_error(ErrorInvalidStream, "energy matrix: truncated cells");
}

EnergyMatrix* manageEnergyMatrix(const EnergyMatrix* matrix, int operation) {
  if (!matrix) return nullptr;
  if (operation) return new EnergyMatrix(*matrix);
  delete matrix;
  return nullptr;
}

int64_t energyGridCellCount(const OptionsDistributions& d) {
  // Saturates far above any file size, so three large counts never overflow.
  constexpr int64_t kCap = int64_t{1} << 50;
  auto product = [](std::initializer_list<int32_t> counts) {
    int64_t cells = 1;
    for (int32_t n : counts) {
      // A zero or negative division gives no cells at all, whatever the others are.
      if (n <= 0) return int64_t{0};
      // Example: three divisions of 2^20 reach 2^40 after two factors, which exceeds kCap / 2^20 =
      // 2^30, so the result saturates at kCap = 2^50.
      cells = cells > kCap / n ? kCap : cells * n;
    }
    return cells;
  };
  switch (d.energyGridLayout) {
    case GridCartesian:
      return product({d.cartesianDivisions[0], d.cartesianDivisions[1], d.cartesianDivisions[2]});
    case GridCylindric:
      return product({d.cylindricRadiusDivisions, d.cylindricDepthDivisions});
    case GridSpheric:
      return product({d.sphericDivisions});
    default:
      return 0;
  }
}

void checkEnergyGridFits(std::istream& in, const OptionsDistributions& distributions) {
  checkCountFits(in, energyGridCellCount(distributions), 8, "energy matrix cells");
}
