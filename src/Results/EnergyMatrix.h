#pragma once
// Energy deposited by position: a grid of cells over a box (Cartesian), a
// vertical cylinder (rings by layers) or a ball (shells) around a centre.

#include <cstdint>
#include <iosfwd>

#include "Base/ClonePtr.h"
#include "Options/OptionsDistributions.h"
#include "Results/VoxelArray.h"

class simulation_options;

class EnergyMatrix {
 public:
  EnergyMatrix() = default;
  // Every field 0, then allocate.
  EnergyMatrix(const simulation_options& options, double x, double y, double z);
  EnergyMatrix(const OptionsDistributions& distributions, double x, double y, double z);
  EnergyMatrix(const EnergyMatrix&) = default;
  EnergyMatrix& operator=(const EnergyMatrix&) = default;
  virtual ~EnergyMatrix() = default;

  // Bytes counted for the swap budget.
  virtual int64_t memorySize() const;
  // Every field 0, no cells.
  virtual void clear();
  // Geometry from the distribution options around the scan point (x, y, z), and
  // zeroed cells. A layout other than the three known ones leaves the matrix as it is.
  virtual void allocate(const OptionsDistributions& distributions, double x, double y, double z);
  void allocate(const simulation_options& options, double x, double y, double z);
  // No cells; the geometry stays.
  virtual void releaseVoxels();
  // nx x ny x nz zero cells.
  virtual void zero();

  // nx * ny * nz doubles, i outermost, k innermost; no header.
  void writeVoxels(std::ostream& out) const;
  // The same cells back; throws {10, ...} when the stream holds fewer.
  void readVoxels(std::istream& in);

  int64_t cellCount() const { return static_cast<int64_t>(nx) * ny * nz; }

  // The readable table of the cells, by layout: Cartesian planes XZ then XY, a
  // cylinder's depths by rings, a ball's shells. Positions are the cells' lower edges;
  // numbers in the classic locale, whatever out's (which is left as it is).
  void writeText(std::ostream& out) const;

  double radius = 0.0;
  double centre[3] = {0.0, 0.0, 0.0};
  double size[3] = {0.0, 0.0, 0.0};
  int32_t radialDivisions = 0;
  int32_t nx = 0;
  int32_t ny = 0;
  int32_t nz = 0;
  int32_t layout = 0;
  VoxelArray voxels;
};

// Cells the grid of these options has (0 for an unknown layout), without allocating.
int64_t energyGridCellCount(const OptionsDistributions& distributions);
// Throws {10, ...} when the cells of that grid (8 bytes each) cannot be in what is left
// of in: readers call it before building a matrix whose cells follow, so that options
// out of proportion with the file never cause a huge allocation.
void checkEnergyGridFits(std::istream& in, const OptionsDistributions& distributions);

// Null stays null; operation non-zero returns a heap copy, 0 deletes and returns null.
EnergyMatrix* manageEnergyMatrix(const EnergyMatrix* matrix, int operation);

template <>
struct CloneManager<EnergyMatrix> {
  static EnergyMatrix* manage(const EnergyMatrix* matrix, int operation) { return manageEnergyMatrix(matrix, operation); }
};
