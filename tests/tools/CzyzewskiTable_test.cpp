/*
 * Checks the reading of Czyzewski cross-section tables: published values and their conversion to
 * keV and nm², the angle grid through quantiles of a plain trapezoid distribution, damaged streams
 * refused with ErrorInvalidStream, and a missing file or a folder refused with
 * ErrorCrossSectionFile. TrapezoidDistribution integrates a block's 96 angles into running sums
 * and inverts them by straight lines, independently of the table's own code.
 */
#include "CzyzewskiTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "MottTestData.h"
#include "MottRecordConverter.h"
#include "Base/quivex_error.h"
#include "support/TempDir.h"

namespace {

// The file's bytes as they are, so that the CRLF and damaged variants below are built from a real
// table.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The plain recipe that documents the tables: trapezoid of 2 pi DCS sin(theta) over the
// 96 angles, normalised by its own sum, inverted by straight lines between the nodes.
struct TrapezoidDistribution {
  explicit TrapezoidDistribution(const CzyzewskiBlock& b) {
    for (int i = 0; i < 96; ++i) {
      theta[i] = CzyzewskiTable::angleDegrees(i) * M_PI / 180.0;
      g[i] = 2 * M_PI * b.dcs_A2sr[i] * std::sin(theta[i]);
      // Running trapezoid integral: sum[0] is 0 and sum[95] the whole, e.g. sum[1] = 0.5 * (g[0] +
      // g[1]) * (theta[1] - theta[0]).
      sum[i] = i == 0 ? 0.0 : sum[i - 1] + 0.5 * (g[i - 1] + g[i]) * (theta[i] - theta[i - 1]);
    }
  }
  double quantile(double r) const {
    for (int i = 1; i < 96; ++i) {
      // Shares of the whole at both ends of interval i; the first interval whose upper share
      // reaches r is inverted linearly, and an r above every share falls through to the last
      // angle.
      const double p0 = sum[i - 1] / sum[95], p1 = sum[i] / sum[95];
      if (r <= p1) return theta[i - 1] + (r - p0) * (theta[i] - theta[i - 1]) / (p1 - p0);
    }
    return theta[95];
  }
  double theta[96], g[96], sum[96];
};

}  // namespace

TEST(CzyzewskiTable, ReadsThePublishedValuesAndConvertsTheirUnits) {
  struct Case {
    int z, block;  // block 1-based, as the files are described
    double energy_keV, sigma_A2, sigma_nm2;
  } cases[] = {
      {29, 13, 1.0, 1.3740, 1.3740e-2},
      {29, 22, 10.0, 0.34576, 3.4576e-3},
      {79, 26, 30.0, 0.52454, 5.2454e-3},
      {6, 13, 1.0, 0.53835, 5.3835e-3},  // the one file without the 0x1A end mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    const CzyzewskiTable table = readMottSource(c.z);
    // The cases count blocks from 1, the vector from 0: block 13 is index 12.
    const CzyzewskiBlock& b = table.blocks.at(c.block - 1);
    EXPECT_EQ(b.energy_eV, 1000 * c.energy_keV);
    EXPECT_DOUBLE_EQ(b.totalCrossSection_A2, c.sigma_A2);
    const CrossSectionInfo record = czyzewskiRecord(b);
    EXPECT_DOUBLE_EQ(record.energy, c.energy_keV);
    // 1 Å² is 0.01 nm², so 1.3740 Å² becomes 1.3740e-2 nm².
    EXPECT_NEAR(record.totalCrossSection, c.sigma_nm2, 1e-12);
  }
  const CzyzewskiTable cu = readMottSource(29);
  const CzyzewskiBlock& cu1 = cu.blocks[12];
  // The same 0.01 turns Å²/sr into nm²/sr.
  EXPECT_NEAR(0.01 * cu1.dcs_A2sr[0], 0.13590, 1e-12);                  // nm^2/sr
  EXPECT_NEAR(czyzewskiRecord(cu1).thirdValue, 0.86127, 1e-12);          // mean free path, nm
  EXPECT_NEAR(TrapezoidDistribution(cu.blocks[21]).sum[95], 0.34189, 5e-6);
}

TEST(CzyzewskiTable, AngleGridMatchesTheDocumentedQuantiles) {
  // Quantiles by the plain recipe; they fix the angle grid (0, 1..10, 12..180 degrees)
  // and the block order, which the values alone do not.
  struct Case {
    int z, block;
    double q[5];
  } cases[] = {
      {29, 13, {0.06027, 0.10781, 0.21212, 0.51312, 1.45175}},
      {29, 22, {0.02300, 0.04257, 0.08171, 0.15651, 0.30839}},
      {79, 22, {0.01966, 0.03478, 0.06410, 0.13289, 0.32778}},
      {6, 22, {0.01902, 0.03271, 0.05577, 0.09450, 0.16531}},
  };
  const double r[5] = {0.10, 0.25, 0.50, 0.75, 0.90};
  for (const Case& c : cases) {
    const TrapezoidDistribution d(readMottSource(c.z).blocks[c.block - 1]);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(d.quantile(r[k]), c.q[k], 6e-6) << c.z << " R=" << r[k];
  }
}

TEST(CzyzewskiTable, DamagedFilesFailWithInvalidStream) {
  const std::string good = readBytes(mottSourceFile(29));
  std::string crlf;
  // Every line end becomes CRLF; the read must still give block 13's value.
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  {
    std::istringstream in(crlf);
    CzyzewskiTable table;
    ASSERT_NO_THROW(table.read(in));
    EXPECT_DOUBLE_EQ(table.blocks[12].totalCrossSection_A2, 1.3740);
  }
  // Offset of the first number: the "not a number" case overwrites its first character, the "zero"
  // case its 11 characters, the width of "0.00000E+00".
  const size_t firstNumber = good.find("0.");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"last number missing", good.substr(0, good.rfind("0.") - 2)},
      {"one number too many", good + " 0.1E+01"},
      {"not a number", good.substr(0, firstNumber) + "x" + good.substr(firstNumber + 1)},
      {"zero cross section", good.substr(0, firstNumber) + "0.00000E+00" + good.substr(firstNumber + 11)},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.bytes);
    CzyzewskiTable table;
    try {
      table.read(in);
      // Reached only when read returned without throwing.
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorInvalidStream) << c.what;
    }
  }
}

TEST(CzyzewskiTable, MissingFileOrFolderFailsWithCrossSectionFileError) {
  TempDir dir;
  // Both a file that is not there and a path that is a folder must fail the same way.
  for (const std::string& path : {dir.file("01.dat"), dir.path()}) {
    CzyzewskiTable table;
    try {
      table.readFile(path);
      ADD_FAILURE() << path << " was read";
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorCrossSectionFile);
    }
  }
}
