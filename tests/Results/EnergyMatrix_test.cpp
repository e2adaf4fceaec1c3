/*
 * Checks how an energy matrix takes its layout, counts, sizes and centre from distribution options
 * and a scan point. It also checks how cells are indexed and how they are written and read as a
 * raw block of doubles. Other tests cover releasing cells while keeping the geometry, zeroing,
 * clearing, the memory estimate, and deep copies through manageEnergyMatrix and ClonePtr.
 */
#include "Results/EnergyMatrix.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Base/ClonePtr.h"
#include "Options/OptionsDistributions.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

namespace {

// Gives every layout's fields distinct numbers, so each case shows which of them the constructor
// took.
OptionsDistributions gridOptions(int layout) {
  OptionsDistributions d;
  d.energyGridLayout = layout;
  d.cartesianDivisions[0] = 2;
  d.cartesianDivisions[1] = 3;
  d.cartesianDivisions[2] = 4;
  d.cartesianSize[0] = 20;
  d.cartesianSize[1] = 30;
  d.cartesianSize[2] = 40;
  d.gridCentre[0] = 1;
  d.gridCentre[1] = 2;
  d.gridCentre[2] = 3;
  d.cylindricRadiusDivisions = 5;
  d.cylindricRadiusSize = 50;
  d.cylindricDepthDivisions = 6;
  d.cylindricDepthSize = 60;
  d.sphericDivisions = 7;
  d.sphericSize = 70;
  // The log flags play no part in the grid.
  d.sphericLogarithmic = 1;
  d.cylindricRadiusLogarithmic = 1;
  return d;
}

TEST(EnergyMatrix, LayoutsGiveTheirCountsAndGeometry) {
  struct Case {
    int layout;
    int nx, ny, nz, radialDivisions;
    double radius, sx, sy, sz;
  };
  // Cylindric grids take radius divisions as ny and depth as nz with nx 1. Spheric grids put their
  // divisions in nz and leave every size at 0.
  const Case cases[] = {
      {GridCartesian, 2, 3, 4, 0, 0.0, 20, 30, 40},
      {GridCylindric, 1, 5, 6, 5, 50.0, 0, 0, 60},
      {GridSpheric, 1, 1, 7, 7, 70.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const EnergyMatrix m(gridOptions(c.layout), 0, 0, 0);
    EXPECT_EQ(m.layout, c.layout);
    EXPECT_EQ(m.nx, c.nx);
    EXPECT_EQ(m.ny, c.ny);
    EXPECT_EQ(m.nz, c.nz);
    EXPECT_EQ(m.radialDivisions, c.radialDivisions);
    EXPECT_EQ(m.radius, c.radius);
    EXPECT_EQ(m.size[0], c.sx);
    EXPECT_EQ(m.size[1], c.sy);
    EXPECT_EQ(m.size[2], c.sz);
    EXPECT_EQ(m.voxels.di, c.nx);
    EXPECT_EQ(m.voxels.dj, c.ny);
    EXPECT_EQ(m.voxels.dk, c.nz);
    EXPECT_EQ(m.voxels.values.size(), static_cast<size_t>(c.nx * c.ny * c.nz));
  }

  // An unknown layout leaves everything as it was.
  const EnergyMatrix unknown(gridOptions(3), 5, 5, 5);
  // Layout 3 matches no known layout, so even scan point 5, 5, 5 leaves the counts and centre at
  // zero. Likewise allocate with layout -1 keeps the spheric nz of 7 below.
  EXPECT_EQ(unknown.nx + unknown.ny + unknown.nz, 0);
  EXPECT_EQ(unknown.centre[0], 0.0);
  EXPECT_TRUE(unknown.voxels.values.empty());
  EnergyMatrix kept(gridOptions(GridSpheric), 0, 0, 0);
  kept.allocate(gridOptions(-1), 1, 1, 1);
  EXPECT_EQ(kept.nz, 7);
}

TEST(EnergyMatrix, CentreFollowsTheReferenceMode) {
  struct Case {
    int mode;
    double x, y, z;
  };
  // Mode 0 uses gridCentre 1, 2, 3 as it is, and mode 1 adds the scan point 10, 20, 30 to give 11,
  // 22, 33. Modes 2 and -1 give the origin.
  const Case cases[] = {{0, 1, 2, 3}, {1, 11, 22, 33}, {2, 0, 0, 0}, {-1, 0, 0, 0}};
  for (const Case& c : cases) {
    auto options = gridOptions(GridCartesian);
    options.gridRelativeToScanPoint = c.mode;
    const EnergyMatrix m(options, 10, 20, 30);
    EXPECT_EQ(m.centre[0], c.x) << c.mode;
    EXPECT_EQ(m.centre[1], c.y) << c.mode;
    EXPECT_EQ(m.centre[2], c.z) << c.mode;
  }
}

TEST(EnergyMatrix, CellIndexingIsIOuterKInner) {
  EnergyMatrix m(gridOptions(GridCartesian), 0, 0, 0);
  m.voxels.at(1, 2, 3) = 7.0;
  // Cell (1, 2, 3) of the 2 by 3 by 4 grid sits at (1 * 3 + 2) * 4 + 3 = 23.
  EXPECT_EQ(m.voxels.values[(1 * 3 + 2) * 4 + 3], 7.0);
}

TEST(EnergyMatrix, VoxelsRoundTripInStorageOrder) {
  EnergyMatrix m(gridOptions(GridCartesian), 0, 0, 0);
  for (size_t i = 0; i < m.voxels.values.size(); ++i) m.voxels.values[i] = 0.5 * i + 0.25;
  std::stringstream out;
  m.writeVoxels(out);
  const std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), 2u * 3 * 4 * 8);  // no header
  // Bytes 8 to 15 hold the second stored cell, which is (0, 0, 1).
  std::istringstream firstCell(bytes.substr(8, 8));
  EXPECT_EQ(readDouble(firstCell), m.voxels.at(0, 0, 1));  // k varies fastest

  EnergyMatrix back(gridOptions(GridCartesian), 0, 0, 0);
  std::istringstream in(bytes);
  back.readVoxels(in);
  EXPECT_EQ(back.voxels.values, m.voxels.values);
  std::ostringstream again;
  back.writeVoxels(again);
  EXPECT_EQ(again.str(), bytes);

  // Swap-in path: released cells come back through zero then readVoxels.
  back.releaseVoxels();
  std::istringstream in2(bytes);
  back.readVoxels(in2);
  EXPECT_EQ(back.voxels.values, m.voxels.values);
}

TEST(EnergyMatrix, ShortVoxelBlockIsAnInvalidStream) {
  EnergyMatrix m(gridOptions(GridSpheric), 0, 0, 0);
  std::stringstream out;
  m.writeVoxels(out);
  const std::string bytes = out.str();
  // The spheric block holds 7 cells, 56 bytes. Cutting it at 0, 8 or 55 bytes leaves it short, and
  // each cut must throw ErrorInvalidStream.
  for (size_t cut : {size_t{0}, size_t{8}, bytes.size() - 1}) {
    std::istringstream in(bytes.substr(0, cut));
    try {
      m.readVoxels(in);
      ADD_FAILURE() << "no error for " << cut << " bytes";
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorInvalidStream);
    }
  }
}

TEST(EnergyMatrix, ReleaseClearZeroAndMemorySize) {
  EnergyMatrix m(gridOptions(GridCylindric), 0, 0, 0);
  // The estimate is a fixed 140 bytes plus 8 per reserved cell, counted by capacity rather than
  // size; this cylindric grid has 1 * 5 * 6 = 30 cells.
  EXPECT_EQ(m.memorySize(), 140 + 8 * static_cast<int64_t>(m.voxels.values.capacity()));
  m.voxels.values[3] = 9.0;

  m.releaseVoxels();
  EXPECT_EQ(m.voxels.values.capacity(), 0u);
  EXPECT_EQ(m.voxels.di + m.voxels.dj + m.voxels.dk, 0);
  EXPECT_EQ(m.memorySize(), 140);
  EXPECT_EQ(m.ny, 5);  // the geometry stays
  EXPECT_EQ(m.radius, 50.0);
  // A released matrix still writes a full block, of zeros.
  std::ostringstream out;
  m.writeVoxels(out);
  // That is 240 zero bytes, 30 cells of 8, though no cells are held.
  EXPECT_EQ(out.str(), std::string(5 * 6 * 8, '\0'));

  m.zero();
  EXPECT_EQ(m.voxels.values, std::vector<double>(30, 0.0));

  // Unlike releaseVoxels, clear also resets the layout, counts, radius, centre and sizes.
  m.clear();
  EXPECT_EQ(m.nx + m.ny + m.nz + m.radialDivisions + m.layout, 0);
  EXPECT_EQ(m.radius + m.centre[0] + m.centre[1] + m.centre[2] + m.size[2], 0.0);
  EXPECT_TRUE(m.voxels.values.empty());
}

TEST(EnergyMatrix, ManagerCopiesDeeplyAndDeletes) {
  // A flag of 1 returns a deep copy, or null for null. A flag of 0 deletes the matrix and returns
  // null.
  EXPECT_EQ(manageEnergyMatrix(nullptr, 1), nullptr);
  EnergyMatrix m(gridOptions(GridSpheric), 0, 0, 0);
  m.voxels.values[2] = 4.0;
  EnergyMatrix* copy = manageEnergyMatrix(&m, 1);
  ASSERT_NE(copy, &m);
  m.voxels.values[2] = 5.0;
  EXPECT_EQ(copy->voxels.values[2], 4.0);
  EXPECT_EQ(copy->nz, 7);
  EXPECT_EQ(manageEnergyMatrix(copy, 0), nullptr);

  ClonePtr<EnergyMatrix> holder(new EnergyMatrix(m));
  // Copying a ClonePtr builds a separate matrix with equal cells.
  ClonePtr<EnergyMatrix> other(holder);
  ASSERT_NE(other.get(), holder.get());
  EXPECT_EQ(other->voxels.values, holder->voxels.values);
}

}  // namespace
