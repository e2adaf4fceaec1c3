/*
 * Tests ElementEnergyTable loading a whitespace-separated file that has a header line and rows of
 * Z, valence electron count and two energies, then looking rows up by Z. Energies are divided by
 * 1000 on load, and a fractional Z reads the row of its whole part. Rows outside 0..129 are
 * skipped with a logged message, and a non-numeric token ends the read. A missing file or a folder
 * path leaves every row missing and logs nothing.
 */
#include "Models/ElementEnergyTable.h"

#include <gtest/gtest.h>

#include "support/CapturedLog.h"
#include "support/TempDir.h"

TEST(ElementEnergyTable, RowsAreReadAndEnergiesScaledToKeV) {
  TempDir dir;
  // The header is skipped, and both a CRLF line ending and a final line without a newline are
  // read.
  const std::string path = dir.write("numlist.dat",
                                     "Z NVE E1 E2\n"
                                     "14 4 16.7 4.85\n"
                                     "20 -1 5 6\r\n"
                                     "0 1 -1 2\n"
                                     "129 2 3 4");
  ElementEnergyTable table;
  table.load(path);
  // 14.9 reads row 14; 130, -1.5 and 1e12 fall outside the rows and give -1; 16.7 becomes 0.0167
  // after division by 1000. Row 20, with -1 electrons, and row 0, with a negative first energy,
  // are both reported invalid.
  const struct {
    double z;
    double electrons, first, second;
    bool valid;
  } cases[] = {
      {14, 4, 0.0167, 0.00485, true},  {14.9, 4, 0.0167, 0.00485, true}, {20, -1, 0.005, 0.006, false},
      {0, 1, -0.001, 0.002, false},    {129, 2, 0.003, 0.004, true},     {13, -1, -1, -1, false},
      {130, -1, -1, -1, false},        {-1.5, -1, -1, -1, false},        {1e12, -1, -1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    EXPECT_EQ(table.valenceElectrons(c.z), c.electrons);
    // EXPECT_DOUBLE_EQ is used because dividing by 1000 need not give exactly the literal.
    EXPECT_DOUBLE_EQ(table.firstEnergy(c.z), c.first);
    EXPECT_DOUBLE_EQ(table.secondEnergy(c.z), c.second);
    EXPECT_EQ(table.isValid(static_cast<int>(c.z)), c.valid);
  }
}

TEST(ElementEnergyTable, BadRowsAreSkippedOrEndTheRead) {
  TempDir dir;
  CapturedLog log;
  // 500 and -3 are out of range and are each skipped with a log line. The x in the 26 row is not a
  // number and stops the read, so row 26 stays missing and row 29 is never read.
  const std::string path = dir.write("numlist.dat",
                                     "a b c d\n"
                                     "500 1 2 3\n"
                                     "-3 1 2 3\n"
                                     "14 4 16.7 4.85\n"
                                     "26 x 1 1\n"
                                     "29 1 2 3\n");
  ElementEnergyTable table;
  table.load(path);
  EXPECT_EQ(table.valenceElectrons(14), 4);
  EXPECT_EQ(table.valenceElectrons(26), -1);
  EXPECT_EQ(table.valenceElectrons(29), -1);  // after the token that stopped the read
  EXPECT_EQ(log.find(1, "outside 0..129").size(), 2u);
  EXPECT_EQ(log.find(1, "not a number").size(), 1u);
}

TEST(ElementEnergyTable, MissingFileOrFolderLeavesEveryRowMissing) {
  TempDir dir;
  CapturedLog log;
  // Both a file that does not exist and the folder itself must load as an empty table.
  for (const std::string& path : {dir.file("absent.dat"), dir.path()}) {
    ElementEnergyTable table;
    table.load(path);
    for (int z = 0; z < ElementEnergyTable::kRows; ++z) ASSERT_EQ(table.valenceElectrons(z), -1.0);
    EXPECT_TRUE(table.validity().empty());
  }
  EXPECT_TRUE(log.lines().empty());
}
