#include "Geometry/CTriangle.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Geometry/RayKernels.h"
#include "Base/StreamUtils.h"

namespace {
// Stand-ins for two regions: only their addresses matter here.
Region_Info* fakeRegion(int n) { return reinterpret_cast<Region_Info*>(static_cast<uintptr_t>(0x1000 * n)); }
}  // namespace

TEST(CTriangle, NormalAndSides) {
  CTriangle t({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  EXPECT_EQ(t.normal, Vector3(0, 0, 1));
  t.regionA = fakeRegion(1);
  t.regionB = fakeRegion(2);
  // The normal points into side A; a step from side B or from the plane enters A.
  EXPECT_TRUE(t.isOnFrontSide({0.5, 0.5, -1}));
  EXPECT_TRUE(t.isOnFrontSide({7, -3, 0}));
  EXPECT_FALSE(t.isOnFrontSide({0.5, 0.5, 1e-12}));
  EXPECT_EQ(t.regionEnteredFrom({0.5, 0.5, -1}), fakeRegion(1));
  EXPECT_EQ(t.regionEnteredFrom({0.5, 0.5, 0}), fakeRegion(1));
  EXPECT_EQ(t.regionEnteredFrom({0.5, 0.5, 1}), fakeRegion(2));
  // Fresh triangles have zero edges and stay invisible to rays until computeEdges.
  EXPECT_EQ(rayTriangleIntersect(t.p0, t.E1, t.E2, {0.5, 0.5, -1}, {0, 0, 1}), 0.0);
  t.computeEdges();
  EXPECT_EQ(t.E1, Vector3(2, 0, 0));
  EXPECT_EQ(t.E2, Vector3(0, 3, 0));
  EXPECT_EQ(t.edge12, Vector3(2, -3, 0));
  EXPECT_DOUBLE_EQ(rayTriangleIntersect(t.p0, t.E1, t.E2, {0.5, 0.5, -1}, {0, 0, 1}), 1.0);
}

TEST(CTriangle, DegenerateTrianglesHaveNoNormalAndAreNeverHit) {
  const CTriangle cases[] = {
      CTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}),  // collinear
      CTriangle({1, 2, 3}, {1, 2, 3}, {4, 5, 6}),  // two corners coincide
      CTriangle({1, 2, 3}, {1, 2, 3}, {1, 2, 3}),  // a point
  };
  for (CTriangle t : cases) {
    EXPECT_EQ(t.normal, Vector3(0, 0, 0));
    EXPECT_TRUE(t.hasZeroArea());
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(-5, 9, 1e6), Vector3(1, 2, 3)}) EXPECT_TRUE(t.isOnFrontSide(p));
    t.computeEdges();
    EXPECT_EQ(rayTriangleIntersect(t.p0, t.E1, t.E2, {0.9, 1.1, -5}, {0.1, 0.2, 0.97}), 0.0);
  }
  EXPECT_FALSE(CTriangle({0, 0, 0}, {1e-6, 0, 0}, {0, 1e-6, 0}).hasZeroArea());
}

TEST(CTriangle, RecordLayoutAndRoundTrip) {
  CTriangle t({1, 2, 3}, {4, 5, 6}, {7, 8, 9.5});
  t.index = 17;
  t.regionIdA = 5;
  t.regionIdB = -2;
  t.normal = Vector3(0.25, 0.5, 0.75);  // stored as is, even though it disagrees
  std::stringstream s;
  t.write(s);
  const std::string bytes = s.str();
  ASSERT_EQ(bytes.size(), static_cast<size_t>(CTriangle::kRecordBytes));
  std::istringstream in(bytes);
  EXPECT_EQ(readInt32(in), 17);
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.5, 0.25, 0.5, 0.75}) EXPECT_EQ(readDouble(in), v);
  EXPECT_EQ(readInt32(in), 0);  // reserved
  EXPECT_EQ(readInt32(in), 5);
  EXPECT_EQ(readInt32(in), -2);

  // A reserved word that is not 0 is ignored and written back as 0.
  std::string patched = bytes;
  patched[100] = 0x7f;
  CTriangle back;
  back.regionA = fakeRegion(1);
  back.regionB = fakeRegion(2);
  back.E1 = Vector3(9, 9, 9);
  std::istringstream pin(patched);
  back.read(pin);
  ASSERT_TRUE(pin.good());
  EXPECT_EQ(back.index, 17);
  EXPECT_EQ(back.p2, Vector3(7, 8, 9.5));
  EXPECT_EQ(back.normal, Vector3(0.25, 0.5, 0.75));
  EXPECT_EQ(back.regionIdA, 5);
  EXPECT_EQ(back.regionIdB, -2);
  EXPECT_EQ(back.regionA, nullptr);
  EXPECT_EQ(back.regionB, nullptr);
  EXPECT_EQ(back.E1, Vector3(9, 9, 9));  // edges untouched by read
  std::stringstream again;
  back.write(again);
  EXPECT_EQ(again.str(), bytes);

  // A short record leaves the stream failed.
  std::istringstream shortIn(bytes.substr(0, 60));
  CTriangle partial;
  partial.read(shortIn);
  EXPECT_TRUE(shortIn.fail());
}

TEST(CTriangle, CopyKeepsTheRegionPointers) {
  CTriangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  t.regionA = fakeRegion(3);
  t.regionB = fakeRegion(4);
  CTriangle c;
  c = t;
  EXPECT_EQ(c.regionA, fakeRegion(3));
  EXPECT_EQ(c.regionB, fakeRegion(4));
  EXPECT_EQ(CTriangle(t).normal, t.normal);
}
