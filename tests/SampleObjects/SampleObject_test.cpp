/*
 * Tests the base sample object: how transform places a point, how a record is written and read
 * back, how describe and describeValues pick fields by a bit mask, and what the base class does
 * for triangles, placement, cloning and translate. A record begins with a marker and a version
 * that the caller reads, so read is handed the bytes from offset 24 onward.
 */
#include "SampleObjects/SampleObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "SampleObjects/Box.h"
#include "Base/StreamUtils.h"
#include "support/CapturedLog.h"
#include "support/TestProgramDir.h"

// Shapes log their counts: keep the log out of the build's program folder.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// Compares each coordinate within a tolerance, so rounding in the sines and cosines of 90 degrees
// does not fail an exact comparison.
void expectNear(const Vector3& actual, const Vector3& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(SampleObject, TransformScalesThenTurnsAboutXThenYThenZThenTranslates) {
  // The fourth case tells the two orders apart. Turning (0, 0, 1) by 90 about x gives (0, 1, 0),
  // which the y turn then leaves alone. Turning about y first would give (-1, 0, 0), which the x
  // turn would also leave alone.
  const struct {
    Vector3 rotation, scale, translation, point, expected;
  } cases[] = {
      {{0, 0, 90}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
      {{90, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      // x is turned before y.
      {{90, 90, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, 0}, {2, 3, 4}, {1, 2, 3}, {1, 1, 1}, {3, 5, 7}},
      // Scaling comes before the turn: (2, 0, 0) turned by 90 about z.
      {{0, 0, 90}, {2, 1, 1}, {0, 0, 5}, {1, 0, 0}, {0, -2, 5}},
  };
  for (const auto& c : cases) {
    // A new object for each case keeps one case's rotation, scale or translation from carrying
    // into the next. In the fifth case, (1, 1, 1) scaled by (2, 3, 4) and moved by (1, 2, 3) gives
    // (3, 5, 7).
    SampleObject object;
    object.rotation = c.rotation;
    object.scale = c.scale;
    object.translation = c.translation;
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation.x << "," << c.rotation.y << "," << c.rotation.z);
    expectNear(object.transform(c.point), c.expected, 1e-9);
    // transform and transformPoint must give the same point in every case.
    expectNear(object.transformPoint(c.point.x, c.point.y, c.point.z), c.expected, 1e-9);
  }
}

// A huge angle turns an object as what is left of it after whole turns: a quaternion of
// the raw angle keeps the shape but turns it anywhere.
TEST(SampleObject, AnAngleTurnsAnObjectAsItsPartWithinOneTurn) {
  const struct {
    Vector3 huge, withinOneTurn;
  } cases[] = {
      {{1e18, 0, 0}, {280, 0, 0}},
      {{0, 1e18, 0}, {0, 280, 0}},
      {{0, 0, -1e18}, {0, 0, -280}},
      {{390, -390, 1e16}, {30, -30, 1e16 - 360 * std::floor(1e16 / 360)}},
  };
  // 1e18 is exact as a double and leaves 280 after whole turns of 360. A negative angle keeps its
  // sign, so -1e18 matches -280 and -390 matches -30.
  const Vector3 point(1.0, 2.0, 3.0);
  for (const auto& c : cases) {
    SampleObject huge, small;
    huge.rotation = c.huge;
    small.rotation = c.withinOneTurn;
    SCOPED_TRACE(testing::Message() << "rotation " << c.huge.x << "," << c.huge.y << "," << c.huge.z);
    expectNear(huge.transform(point), small.transform(point), 1e-9);
  }
}

TEST(SampleObject, DefaultRecordHasTheMarkerVersionNamesAndVectors) {
  SampleObject object;
  std::ostringstream out;
  object.write(out);
  const std::string bytes = out.str();
  // 142 bytes are the 46-byte head compared below plus four vectors of three 8-byte doubles (96
  // bytes).
  ASSERT_EQ(bytes.size(), 142u);
  // The head runs through the default names "Empty" and "Undefined". The first 24 bytes are the
  // marker and version, which read does not consume.
  const std::string head(
      "\x10\x00\x00\x00%SMPLOBJ%%%%%%%\x00\xac\x5d\xcb\x01\x05\x00\x00\x00"
      "Empty\x09\x00\x00\x00Undefined",
      46);
  EXPECT_EQ(bytes.substr(0, 46), head);
}

TEST(SampleObject, RecordReadFromTheNameRestoresEveryField) {
  SampleObject source;
  source.type = 5;
  source.name = "Thing_3";
  source.regionName = "Somewhere";
  source.translation = {1.5, -2, 3};
  source.rotation = {10, 20, 30};
  source.scale = {4, 5, 6};
  source.color = {0.1, 0.2, 0.3};
  std::ostringstream out;
  source.write(out);
  // substr(24) skips the marker and version, which read expects its caller to have consumed. The
  // version is passed in instead.
  std::istringstream in(out.str().substr(24));
  SampleObject copy;
  copy.read(in, SampleObject::kObjectVersion);
  ASSERT_TRUE(in);
  EXPECT_EQ(copy.name, source.name);
  EXPECT_EQ(copy.regionName, source.regionName);
  EXPECT_EQ(copy.translation, source.translation);
  EXPECT_EQ(copy.rotation, source.rotation);
  EXPECT_EQ(copy.scale, source.scale);
  EXPECT_EQ(copy.color, source.color);
  // No remaining bytes shows that read takes exactly the record's bytes.
  EXPECT_EQ(bytesRemaining(in), 0);
}

TEST(SampleObject, DescribeWritesLabelledLinesAndValuesWritesARow) {
  SampleObject object;
  // Each mask bit selects one field. describe writes a quoted label, a tab and the value on each
  // line, while describeValues writes the same values on one row, each after a tab. The defaults
  // show here, such as colour (0, 0, 1) and scale (1, 1, 1).
  const struct {
    uint32_t mask;
    std::string lines;
    std::string row;
  } cases[] = {
      {0, "", ""},
      {0x08, "\"Translation (x, y, z)\"\t(0, 0, 0)\n", "\t(0, 0, 0)"},
      {0x03, "\"Name\"\tEmpty\n\"Type\"\t0\n", "\tEmpty\t0"},
      {0x44, "\"Region Name\"\tUndefined\n\"Color (x, y, z)\"\t(0, 0, 1)\n", "\tUndefined\t(0, 0, 1)"},
      {0x30, "\"Rotation (x, y, z)\"\t(0, 0, 0)\n\"Scale (x, y, z)\"\t(1, 1, 1)\n", "\t(0, 0, 0)\t(1, 1, 1)"},
  };
  for (const auto& c : cases) {
    TextExportOptions options;
    options.sampleObjects = c.mask;
    std::ostringstream lines, row;
    // Both calls return an empty string in every case shown.
    EXPECT_EQ(object.describe(lines, options), "");
    EXPECT_EQ(object.describeValues(row, c.mask), "");
    EXPECT_EQ(lines.str(), c.lines) << "mask " << c.mask;
    EXPECT_EQ(row.str(), c.row) << "mask " << c.mask;
  }
}

TEST(SampleObject, PlainObjectAddsNoTrianglesAndDoesNotMove) {
  CapturedLog log;
  SampleObject object;
  object.translation = {1, 2, 3};
  // The list already holds two entries, and the base class keeps them and adds none.
  std::vector<CTriangle> list(2);
  object.GenerateTriangles(list, nullptr, nullptr);
  EXPECT_EQ(list.size(), 2u);
  // The base class has nothing to measure, so placement leaves the translation at (1, 2, 3).
  object.placeOverSubstrate();
  object.placeUnderSubstrate();
  EXPECT_EQ(object.translation, Vector3(1, 2, 3));
  EXPECT_TRUE(log.find(3, "Number of triangles").empty());
}

TEST(SampleObject, CloneHoldersCopyTheRealClass) {
  ClonePtr<SampleObject> box(new Box());
  box->name = "Box_4";
  // Copying the holder clones through the dynamic type. The copy is therefore a separate Box that
  // keeps both the name set here and Box's own default scale of 10.
  ClonePtr<SampleObject> copy(box);
  ASSERT_NE(copy.get(), box.get());
  EXPECT_NE(dynamic_cast<Box*>(copy.get()), nullptr);
  EXPECT_EQ(copy->name, "Box_4");
  EXPECT_EQ(copy->scale, Vector3(10, 10, 10));
}

TEST(SampleObject, TranslateAddsToTheTranslation) {
  SampleObject object;
  object.translation = {1, 1, 1};
  // The offsets are added: (1, 1, 1) + (1, -2, 0.5) = (2, -1, 1.5).
  object.translate(1, -2, 0.5);
  EXPECT_EQ(object.translation, Vector3(2, -1, 1.5));
}

}  // namespace
