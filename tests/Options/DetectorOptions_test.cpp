/*
 * Tests the binary blocks of four detector option groups through the blockOf, readBlock and
 * BlockBuilder helpers. OptionsAdvBackSet stores its 101-by-101 sensor matrix only when
 * matrixLoaded is 1 and the matrix has that exact shape. OptionsADFSet and OptionsEnergyByPosition
 * read some fields only from certain file versions, and set defined values for the fields an older
 * version lacks. OptionsXRay is checked to keep its values through a round trip. The exact block
 * sizes checked here fix the byte layout, so a changed field order or type fails a size or byte
 * check.
 */
#include <gtest/gtest.h>

#include "Options/OptionsADFSet.h"
#include "Options/OptionsAdvBackSet.h"
#include "Options/OptionsEnergyByPosition.h"
#include "Options/OptionsTestSupport.h"
#include "Options/OptionsXRay.h"
#include "Base/StreamUtils.h"

namespace {

OptionsAdvBackSet sensorWithMatrix() {
  OptionsAdvBackSet s;
  s.useSensor = 1;
  s.workingDistance = 12.5;
  s.matrixDivisionX = 0.25;
  s.matrixDivisionY = 0.5;
  // Each cell holds r + c/1000, so every cell can be told apart. For example, cell [100][7] holds
  // 100.007.
  s.sensorMatrix = Matrix2D(101, 101, 0.0);
  for (int r = 0; r < 101; ++r)
    for (int c = 0; c < 101; ++c) s.sensorMatrix.values[r][c] = r + c / 1000.0;
  s.matrixLoaded = 1;
  s.reserved5 = 1.5;
  s.reserved6 = 2.5;
  s.filterMaximumEnergy = 20.0;
  s.filterMinimumEnergy = 2.0;
  for (int i = 0; i < 101; ++i) s.filterValues[i] = i / 100.0;
  s.filterByEnergy = 1;
  s.matrixFileName = "matrix.txt";
  return s;
}

}  // namespace

TEST(OptionsAdvBackSet, MatrixIsStoredOnlyForFlagOne) {
  OptionsAdvBackSet without;
  const std::string plain = blockOf(without);
  ASSERT_EQ(plain.size(), 914u);

  const OptionsAdvBackSet with = sensorWithMatrix();
  const std::string full = blockOf(with);
  // The matrix adds 101 * 101 = 10201 doubles, which is 10201 * 8 = 81608 bytes on top of the 914
  // bytes of the plain block.
  ASSERT_EQ(full.size(), 914u + 81608u);
  OptionsAdvBackSet loaded;
  readBlock(loaded, full);
  ASSERT_TRUE(loaded.hasFullSensorMatrix());
  EXPECT_EQ(loaded.sensorMatrix.values[100][7], 100.007);
  EXPECT_EQ(loaded.filterValues[100], 1.0);
  EXPECT_EQ(loaded.filterMaximumEnergy, 20.0);
  // The matrix file name is not stored in the block, so a read leaves it at its empty default.
  EXPECT_EQ(loaded.matrixFileName, "");  // not in the block
  EXPECT_EQ(blockOf(loaded), full);

  // A flag of 2 round-trips, with no matrix bytes either way.
  OptionsAdvBackSet two = sensorWithMatrix();
  // A flag of 2 writes no matrix bytes and reads back as 2 with no matrix rows.
  two.matrixLoaded = 2;
  const std::string twoBytes = blockOf(two);
  EXPECT_EQ(twoBytes.size(), 914u);
  OptionsAdvBackSet twoLoaded;
  readBlock(twoLoaded, twoBytes);
  EXPECT_EQ(twoLoaded.matrixLoaded, 2);
  EXPECT_EQ(twoLoaded.sensorMatrix.rows, 0);
  EXPECT_EQ(blockOf(twoLoaded), twoBytes);
}

TEST(OptionsAdvBackSet, FlagWithoutMatrixIsWrittenAsZero) {
  // The flag promises 10201 doubles; an empty or wrong-sized matrix cannot give them.
  Matrix2D shortRow(101, 101, 1.0);
  shortRow.values[50].resize(10);
  // The bad matrices are: an empty one, one with 3 rows, one with 100 columns, and one whose row
  // 50 is cut to 10 values.
  for (const Matrix2D& matrix : {Matrix2D(), Matrix2D(3, 101, 1.0), Matrix2D(101, 100, 1.0), shortRow}) {
    OptionsAdvBackSet s = sensorWithMatrix();
    s.sensorMatrix = matrix;
    const std::string bytes = blockOf(s);
    ASSERT_EQ(bytes.size(), 914u);
    // The test expects the byte at offset 49 to be 0 for every bad matrix, while filterByEnergy
    // still reads back as 1.
    EXPECT_EQ(bytes[24 + 1 + 24], 0);
    OptionsAdvBackSet loaded;
    readBlock(loaded, bytes);
    EXPECT_EQ(loaded.matrixLoaded, 0);
    EXPECT_EQ(loaded.filterByEnergy, 1);
  }
}

TEST(OptionsAdvBackSet, ResetKeepsFileNameAndCopiesAreDeep) {
  OptionsAdvBackSet s = sensorWithMatrix();
  // The copy is taken before the edit. It still holds 0.0 afterwards, so the two groups do not
  // share matrix storage.
  OptionsAdvBackSet copy = s;
  s.sensorMatrix.values[0][0] = 99.0;
  EXPECT_EQ(copy.sensorMatrix.values[0][0], 0.0);
  // reset clears the flag and the matrix and restores a working distance of 10 and filter values
  // of 1.0. It leaves matrixFileName as it was.
  s.reset();
  EXPECT_EQ(s.matrixFileName, "matrix.txt");
  EXPECT_EQ(s.matrixLoaded, 0);
  EXPECT_EQ(s.sensorMatrix.rows, 0);
  EXPECT_TRUE(s.sensorMatrix.values.empty());
  EXPECT_EQ(s.workingDistance, 10.0);
  EXPECT_EQ(s.filterValues[50], 1.0);
}

TEST(OptionsAdvBackSet, CutMatrixLeavesTheGroupAsItWas) {
  const std::string full = blockOf(sensorWithMatrix());
  OptionsAdvBackSet group;
  // Cutting the block at 40000 of its 82522 bytes stops it partway through the matrix. The read
  // throws quivex_error, and the group keeps its defaults, with no rows and useSensor 0.
  std::istringstream in(full.substr(0, 40000));
  EXPECT_THROW(group.read(in), quivex_error);
  EXPECT_EQ(group.sensorMatrix.rows, 0);
  EXPECT_EQ(group.useSensor, 0);
}

TEST(OptionsADFSet, EfficiencyFirstAndAbsentBefore3010407) {
  OptionsADFSet adf;
  adf.quantumEfficiency = 0.8;
  adf.enabled = 0;
  adf.keepAngles = 1;
  adf.maxAngle = 0.9;
  adf.minAngle = 0.1;
  adf.maxKeptAngles = 33;
  const std::string bytes = blockOf(adf);
  ASSERT_EQ(bytes.size(), 80u);
  // After the 24-byte head, the first item is the efficiency as a double, followed by the enabled
  // flag as an int32.
  std::istringstream in(bytes.substr(24));
  EXPECT_EQ(readDouble(in), 0.8);
  EXPECT_EQ(readInt32(in), 0);
  expectByteRoundTrip(adf);

  struct Case {
    int32_t version;
    double expectedEfficiency;
  };
  // At 3010406 the block has no efficiency field. The reader sets 1.0 instead of keeping the 0.8
  // the group held. From 3010407 on, the stored value 0.3 is read.
  for (const Case& c : {Case{3010406, 1.0}, Case{3010407, 0.3}}) {
    SCOPED_TRACE(c.version);
    BlockBuilder block;
    block.tag("*ADF_SET_BEG").i32(c.version);
    if (c.version >= 3010407) block.f64(0.3);
    block.i32(0).i32(1).f64(0.9).f64(0.1).i32(33).tag("*ADF_SET_END");
    OptionsADFSet group = adf;  // efficiency 0.8 before the read
    readBlock(group, block.bytes());
    EXPECT_EQ(group.quantumEfficiency, c.expectedEfficiency);
    EXPECT_EQ(group.enabled, 0);
    EXPECT_EQ(group.keepAngles, 1);
    EXPECT_EQ(group.maxKeptAngles, 33);
  }
}

TEST(OptionsXRay, KeepsItsValues) {
  const OptionsXRay x;
  EXPECT_EQ(x.xrayValue, 40.0);
  EXPECT_EQ(x.xrayFlag, 0);
  const std::string bytes = blockOf(x);
  // Reading the 56-byte block overwrites 1.0 and 3 with the stored 40 and 0.
  EXPECT_EQ(bytes.size(), 56u);
  OptionsXRay loaded;
  loaded.xrayValue = 1.0;
  loaded.xrayFlag = 3;
  readBlock(loaded, bytes);
  EXPECT_EQ(loaded.xrayValue, 40.0);
  EXPECT_EQ(loaded.xrayFlag, 0);
}

TEST(OptionsEnergyByPosition, BlockAndVersionThresholds) {
  OptionsEnergyByPosition e;
  e.diffuse = 1;
  e.sumOverProjectedAxes = 0;
  e.projection = 2;
  e.yPlaneIndex = 4;
  e.zPlaneIndex = 5;
  e.visibleEnergyFraction = 0.25;
  e.surfaceRecombination = 3.0;
  e.normalizeByVolume = 0;
  const std::string bytes = blockOf(e);
  ASSERT_EQ(bytes.size(), 92u);
  // The 15-character tag is written as 16 bytes with a trailing NUL, starting at offset 4.
  EXPECT_EQ(bytes.substr(4, 16), std::string("*EN_POS_SET_BEG\0", 16));  // 15 characters: no '%'
  expectByteRoundTrip(e);

  struct Case {
    int32_t version;
    bool diffuse, recombination, normalize;
  };
  // The diffuse field is read from 30104071, recombination from 30104074 and normalize from
  // 30104080. When a field is absent, the group gets 0, -1.0 and 1 rather than keeping the old 1,
  // 3.0 and 0.
  for (const Case& c : {Case{30104070, false, false, false}, Case{30104071, true, false, false},
                        Case{30104074, true, true, false}, Case{30104080, true, true, true}}) {
    SCOPED_TRACE(c.version);
    BlockBuilder block;
    block.tag("*EN_POS_SET_BEG").i32(c.version);
    if (c.diffuse) block.i32(2);
    block.i32(7).i32(1).i32(8).i32(9).f64(0.5);
    if (c.recombination) block.f64(4.0);
    // The eight filler bytes after the normalize value come before the end tag. The reader is
    // expected to pass over them.
    if (c.normalize) block.i32(6).raw(std::string(8, '\x55'));
    block.tag("*EN_POS_SET_END");
    OptionsEnergyByPosition group = e;  // diffuse 1, recombination 3.0, normalize 0 before the read
    readBlock(group, block.bytes());
    EXPECT_EQ(group.diffuse, c.diffuse ? 2 : 0);
    EXPECT_EQ(group.surfaceRecombination, c.recombination ? 4.0 : -1.0);
    EXPECT_EQ(group.normalizeByVolume, c.normalize ? 6 : 1);
    EXPECT_EQ(group.sumOverProjectedAxes, 7);
    EXPECT_EQ(group.zPlaneIndex, 9);
    EXPECT_EQ(group.visibleEnergyFraction, 0.5);
  }
}
