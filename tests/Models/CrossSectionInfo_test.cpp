/*
 * Checks that a record written by write and read back by read keeps all its fields, that a read
 * past the last record leaves the stream at end-of-file with x emptied, and that a pair count the
 * stream cannot hold throws ErrorInvalidStream.
 */
#include "Models/CrossSections/CrossSectionInfo.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

TEST(CrossSectionInfo, RecordRoundTripsInItsByteLayout) {
  CrossSectionInfo record;
  record.thirdValue = 0.5;
  record.energy = 20.0;
  record.totalCrossSection = 1.25e-3;
  record.x = {0.0, 0.5, 1.0};
  record.y = {0.0, 0.1, 3.14};
  std::stringstream s;
  record.write(s);
  record.write(s);
  // Each record takes a 4-byte version, three doubles, a 4-byte pair count and 16 bytes per pair:
  // 4 + 24 + 4 + 48 = 80, so 160 for two.
  EXPECT_EQ(s.str().size(), 2 * (4 + 3 * 8 + 4 + 3 * 16u));

  for (int i = 0; i < 2; ++i) {
    CrossSectionInfo back;
    back.x = {9};  // emptied by read
    back.read(s);
    ASSERT_TRUE(s.good());
    EXPECT_EQ(back.energy, 20.0);
    EXPECT_EQ(back.totalCrossSection, 1.25e-3);
    EXPECT_EQ(back.thirdValue, 0.5);
    EXPECT_EQ(back.x, record.x);
    EXPECT_EQ(back.y, record.y);
  }
  CrossSectionInfo past;
  past.read(s);
  EXPECT_TRUE(s.eof());
  EXPECT_TRUE(past.x.empty());
}

TEST(CrossSectionInfo, HostilePairCountFailsWithInvalidStream) {
  std::stringstream s;
  writeInt32(s, CrossSectionInfo::kRecordVersion);
  for (int i = 0; i < 3; ++i) writeDouble(s, 1.0);
  // Claims 2^30 pairs while only one double follows.
  writeInt32(s, 1 << 30);
  writeDouble(s, 0.0);
  CrossSectionInfo record;
  try {
    record.read(s);
    FAIL();
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorInvalidStream);
  }
}
