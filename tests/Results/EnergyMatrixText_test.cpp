/*
 * Checks the text report writeText prints for hand-set Cartesian, cylindric and spheric grids,
 * comparing it whole or by substring. Cartesian grids print XZ planes then XY planes, cylindric
 * grids print a depth-by-radius table, and spheric grids print one radius column. Cells that were
 * never allocated print as zero.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Results/EnergyMatrix.h"

namespace {

// Collects writeText into a string so a test can compare the whole report.
std::string text(const EnergyMatrix& m) {
  std::ostringstream out;
  m.writeText(out);
  return out.str();
}

TEST(EnergyMatrixText, CartesianPlanesXZThenXY) {
  EnergyMatrix m;
  m.layout = GridCartesian;
  m.nx = 2;
  m.ny = m.nz = 1;
  m.size[0] = m.size[1] = m.size[2] = 10;
  // zero() allocates the 2 by 1 by 1 cells as zeros before at() writes into them.
  m.zero();
  m.voxels.at(0, 0, 0) = 1;
  m.voxels.at(1, 0, 0) = 2;
  // X spans 10 around centre 0 in 10 / 2 = 5 nm cells, so the column heads are the cell starts
  // -5nm and 0nm; the maximum is the larger cell, 2.
  EXPECT_EQ(text(m),
            "Energy Density Distribution\n"
            "Distribution Type : Cartesian\n"
            "Maximum Energy Density:2\n"
            "\n"
            "Division Sizes\n"
            "X :5 nm for 2 divisions.\n"
            "Y :10 nm for 1 divisions.\n"
            "Z :10 nm for 1 divisions.\n"
            "X Range From:-5 To: 5\n"
            "Y Range From:-5 To: 5\n"
            "Z Range From:-5 To: 5\n"
            "XZ planes\n"
            "XZ plane 0\tY Position: -5nm\n"
            "\t-5nm\t0nm\n"
            "-5nm\t1\t2\n"
            "\n"
            "XY planes\n"
            "XY plane 0\tZ Position: -5nm\n"
            "\t-5nm\t0nm\n"
            "-5nm\t1\t2\n");
}

TEST(EnergyMatrixText, CartesianBlocksIndexTheRightAxes) {
  // 1 x 2 x 3 cells valued 100 j + k: the XZ block of plane y = j lists k down the
  // rows; the XY block of plane z = k lists j down the rows.
  EnergyMatrix m;
  m.layout = GridCartesian;
  m.nx = 1;
  m.ny = 2;
  m.nz = 3;
  m.size[0] = 1;
  m.size[1] = 2;
  m.size[2] = 3;
  // Z of size 3 around 1.5 runs from 0 to 3, which places plane k = 2 at 2nm.
  m.centre[2] = 1.5;
  m.zero();
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 3; ++k) m.voxels.at(0, j, k) = 100 * j + k;
  const std::string t = text(m);
  EXPECT_NE(t.find("XZ plane 1\tY Position: 0nm\n\t-0.5nm\n0nm\t100\n1nm\t101\n2nm\t102\n"), std::string::npos) << t;
  EXPECT_NE(t.find("XY plane 2\tZ Position: 2nm\n\t-0.5nm\n-1nm\t2\n0nm\t102\n"), std::string::npos) << t;
}

TEST(EnergyMatrixText, CylinderAndBall) {
  EnergyMatrix cylinder;
  cylinder.layout = GridCylindric;
  cylinder.nx = 1;
  cylinder.ny = cylinder.radialDivisions = 2;
  cylinder.nz = 2;
  cylinder.radius = 20;
  cylinder.size[2] = 40;
  cylinder.centre[0] = 3;
  cylinder.centre[1] = 4;
  cylinder.zero();
  // Here j is the radial index: 20 / 2 gives 10 nm columns, and depth 40 gives rows at -20nm and
  // 0nm, so 7 shows at row -20nm, column 10nm.
  cylinder.voxels.at(0, 1, 0) = 7;
  EXPECT_EQ(text(cylinder),
            "Energy Density Distribution\nDistribution Type : Cylindric\nMaximum Energy Density:7\n\n"
            "Division Sizes\nRadius :10 nm for 2 divisions.\nZ :20 nm for 2 divisions.\n"
            "Radius Center : x=3 y=4\nZ Range From:-20 To: 20\n"
            "Z\\Radius\t0nm\t10nm\n-20nm\t0\t7\n0nm\t0\t0\n");

  EnergyMatrix ball;
  ball.layout = GridSpheric;
  ball.nx = ball.ny = 1;
  ball.nz = ball.radialDivisions = 2;
  ball.radius = 5;
  ball.centre[2] = 1;
  ball.zero();
  // In a ball k is the radial index, so 0.5 lands in the 0nm row, and the header also prints the
  // centre's z.
  ball.voxels.at(0, 0, 0) = 0.5;
  EXPECT_EQ(text(ball),
            "Energy Density Distribution\nDistribution Type : Spheric\nMaximum Energy Density:0.5\n\n"
            "Division Sizes\nRadius :2.5 nm for 2 divisions.\nRadius Center : x=0 y=0 z=1\n"
            "Radius\n0nm\t0.5\n2.5nm\t0\n");
}

TEST(EnergyMatrixText, ReleasedCellsReadAsZero) {
  EnergyMatrix m;
  m.layout = GridSpheric;
  m.nx = m.ny = 1;
  m.nz = 2;
  m.radius = 2;
  // Without zero() no cells exist, yet both rows of 2 / 2 = 1 nm still print 0.
  const std::string t = text(m);
  EXPECT_NE(t.find("Maximum Energy Density:0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Radius\n0nm\t0\n1nm\t0\n"), std::string::npos) << t;
}

}  // namespace
