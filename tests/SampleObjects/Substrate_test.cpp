/*
 * Checks the flat surface a Substrate produces: GenerateTriangles gives two upward triangles
 * spanning the scaled rectangle at z = 0, ignores translation and rotation, labels side A with the
 * inside region, and drops the triangles an outline encloses. The helpers area and surface measure
 * and collect those triangles. Outline points carry a distinct vector in each of their five slots,
 * so the write/read round trip and clone can be checked slot by slot. A damaged record must raise
 * quivex_error.
 */
#include "SampleObjects/Substrate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "SampleObjects/Region_Info.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "support/CapturedLog.h"

namespace {

// Takes half the length of the cross product of two edges; for p0 = (0,0,0), p1 = (2,0,0) and p2 =
// (0,2,0) the cross product is (0,0,4), giving area 2.
double area(const CTriangle& t) { return 0.5 * length(cross(t.p1 - t.p0, t.p2 - t.p0)); }

std::vector<CTriangle> surface(const Substrate& substrate) {
  std::vector<CTriangle> list;
  // Passes no region for either side; only LogsItsCountAndLabelsTheSides supplies one.
  substrate.GenerateTriangles(list, nullptr, nullptr);
  return list;
}

PolygonPoint outlinePoint(double x, double y, const Vector3& direction) {
  PolygonPoint p;
  p[0] = Vector3(x, y, 0);
  // Slots 1, 2 and 4 get fixed, mutually distinct values so the round trip can tell every slot
  // apart; only slot 0 (the position in the z = 0 plane) and slot 3 (the direction) vary per call.
  p[1] = Vector3(1, 2, 3);
  p[2] = Vector3(4, 5, 6);
  p[3] = direction;
  p[4] = Vector3(7, 8, 9);
  return p;
}

TEST(Substrate, RectangleOfAnySizeGivesTwoUpwardTriangles) {
  const struct {
    double sx, sy;
  } sizes[] = {{1000, 1000}, {200000, 1000}, {1000, 300000}, {100000, 100000}, {100000, 10}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.sx << " x " << size.sy);
    Substrate substrate;
    substrate.scale = Vector3(size.sx, size.sy, 1000);
    const std::vector<CTriangle> list = surface(substrate);
    ASSERT_EQ(list.size(), 2u);
    // For 1000 x 1000 every vertex must sit at x, y = ±500 and z = 0, and the two areas sum to
    // 1,000,000; the z scale of 1000 never shows in the vertices.
    double total = 0;
    for (const CTriangle& t : list) {
      EXPECT_EQ(t.normal, Vector3(0, 0, 1));
      total += area(t);
      for (const Vector3& v : {t.p0, t.p1, t.p2}) {
        EXPECT_EQ(std::fabs(v.x), size.sx / 2);
        EXPECT_EQ(std::fabs(v.y), size.sy / 2);
        EXPECT_EQ(v.z, 0.0);
      }
    }
    EXPECT_DOUBLE_EQ(total, size.sx * size.sy);
  }
}

TEST(Substrate, TranslationAndRotationDoNotApply) {
  Substrate plain;
  plain.scale = Vector3(1000, 1000, 1000);
  Substrate moved = plain;
  moved.translation = Vector3(10, 20, 30);
  moved.rotation = Vector3(45, 10, 80);
  const std::vector<CTriangle> a = surface(plain), b = surface(moved);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].p0, b[i].p0);
    EXPECT_EQ(a[i].p2, b[i].p2);
  }
  // The surface ignores translation and rotation, yet transformPoint still multiplies by the
  // scale: (1, 2, 3) with scale 1000 gives (1000, 2000, 3000).
  EXPECT_EQ(moved.transformPoint(1, 2, 3), Vector3(1000, 2000, 3000));
}

TEST(Substrate, LogsItsCountAndLabelsTheSides) {
  CapturedLog log;
  Substrate substrate;
  Region_Info region;
  region.regionId = 1;
  Region_Info* inside = &region;
  std::vector<CTriangle> list;
  substrate.GenerateTriangles(list, inside, nullptr);
  EXPECT_EQ(log.find(3, "Number of triangles for shape (substrate) Substrate : 2").size(), 1u);
  EXPECT_EQ(substrate.plannedTriangleCount(), 2u);
  for (const CTriangle& t : list) {
    // Side A carries the region pointer and its id 1; side B stays empty with id 0 because no
    // outside region was passed.
    EXPECT_EQ(t.regionA, inside);
    EXPECT_EQ(t.regionIdA, 1);
    EXPECT_EQ(t.regionB, nullptr);
    EXPECT_EQ(t.regionIdB, 0);
  }
}

TEST(Substrate, OutlineCutsAwayTheTrianglesItEncloses) {
  Substrate substrate;
  substrate.scale = Vector3(1000, 1000, 1000);
  // Zero directions give every vote, so the enclosed triangles go.
  substrate.polygons.push_back({outlinePoint(100, 100, {}), outlinePoint(-100, 100, {}), outlinePoint(-100, -100, {}),
                                outlinePoint(100, -100, {})});
  const std::vector<CTriangle> list = surface(substrate);
  // Eight points with four on the hull triangulate into ten; the square's two go.
  EXPECT_EQ(list.size(), 8u);
  // What a sample judges its memory by is never below what is made.
  EXPECT_GE(substrate.plannedTriangleCount(), 10u);
  double total = 0;
  for (const CTriangle& t : list) {
    total += area(t);
    EXPECT_EQ(t.normal, Vector3(0, 0, 1));
    const bool allInside = std::fabs(t.p0.x) <= 100 && std::fabs(t.p1.x) <= 100 && std::fabs(t.p2.x) <= 100 &&
                           std::fabs(t.p0.y) <= 100 && std::fabs(t.p1.y) <= 100 && std::fabs(t.p2.y) <= 100;
    EXPECT_FALSE(allInside);
  }
  // The ±100 square removes 200 x 200 = 40,000 from the 1000 x 1000 rectangle, so the eight
  // remaining triangles cover 960,000.
  EXPECT_NEAR(total, 1000.0 * 1000.0 - 200.0 * 200.0, 1e-6);
}

TEST(Substrate, RecordKeepsEveryVectorOfTheOutlinesAndReadReplacesThem) {
  Substrate source;
  source.scale = Vector3(1000, 2000, 3000);
  source.polygons.push_back({outlinePoint(1, 2, {0, 1, 0}), outlinePoint(3, 4, {1, 0, 0})});
  // An empty outline is recorded too, so the round trip also covers a zero-length point list.
  source.polygons.push_back({});
  std::ostringstream out;
  source.write(out);
  const std::string bytes = out.str();
  EXPECT_EQ(bytes.size(), 142u + 4 + 4 + 2 * 120 + 4 - 14 + 18);  // "Substrate" twice instead of the defaults

  Substrate back;
  // This pre-filled outline must vanish: read replaces the polygon list rather than appending to
  // it, leaving exactly the two recorded outlines.
  back.polygons.push_back({outlinePoint(9, 9, {})});
  // read is fed the record without its first 24 bytes, as the damaged-count test does too.
  std::istringstream in(bytes.substr(24));
  back.read(in, SampleObject::kObjectVersion);
  ASSERT_TRUE(in);
  EXPECT_EQ(back.scale, source.scale);
  ASSERT_EQ(back.polygons.size(), 2u);
  ASSERT_EQ(back.polygons[0].size(), 2u);
  EXPECT_TRUE(back.polygons[1].empty());
  // All five vectors of the second point, the fixed fills included, must survive the round trip.
  for (int v = 0; v < 5; ++v) EXPECT_EQ(back.polygons[0][1][v], source.polygons[0][1][v]);

  // clone must return a Substrate that carries the outlines along.
  std::unique_ptr<SampleObject> copy(source.clone());
  ASSERT_NE(dynamic_cast<Substrate*>(copy.get()), nullptr);
  EXPECT_EQ(static_cast<Substrate&>(*copy).polygons.size(), 2u);
}

TEST(Substrate, DamagedOutlineCountsAreRejectedBeforeAnyAllocation) {
  Substrate source;
  std::ostringstream out;
  source.write(out);
  std::string bytes = out.str().substr(24);
  // The last four bytes, which the failure message below treats as the polygon count, are
  // overwritten; read must throw quivex_error with ErrorInvalidStream rather than accept that
  // count.
  bytes.replace(bytes.size() - 4, 4, std::string("\x00\x00\x00\x40", 4));
  std::istringstream in(bytes);
  Substrate back;
  try {
    back.read(in, SampleObject::kObjectVersion);
    ADD_FAILURE() << "a polygon count beyond the stream was accepted";
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorInvalidStream);
  }
}

}  // namespace
