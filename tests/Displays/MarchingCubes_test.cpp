/*
 * Checks the marching cubes module against its lookup tables, small hand-built Cartesian fields
 * and a sampled ball. cartesianField fills an EnergyMatrix from a lambda, and each test passes it
 * to buildIsoSurface or countIsoSurfaceTriangles with grid counts and a level. The results show
 * that vertex coordinates are voxel indices divided by the counts passed in, that cells are read
 * only where the matrix holds them, and that cylindric and spheric layouts yield nothing. The
 * SphereSurface fixture builds one surface per test, which is then checked for closedness,
 * enclosed volume and normals that all face one way.
 */
#include "Displays/MarchingCubes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "Results/EnergyMatrix.h"

namespace {

// Builds a Cartesian matrix whose voxel (i, j, k) holds value(i, j, k) for every index inside the
// given sizes.
EnergyMatrix cartesianField(int nx, int ny, int nz, const std::function<double(int, int, int)>& value) {
  EnergyMatrix m;
  m.layout = GridCartesian;
  m.nx = nx;
  m.ny = ny;
  m.nz = nz;
  m.zero();
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) m.voxels.at(i, j, k) = value(i, j, k);
  return m;
}

void expectNear(const Vector3& actual, const Vector3& expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MarchingCubesTables, EdgeTableMarksTheEdgesThatChangeSide) {
  const uint16_t start[] = {0x0, 0x109, 0x203, 0x30a, 0x406, 0x50f, 0x605, 0x70c};
  // Only the first eight entries are compared with fixed masks; the loop below checks the rest
  // through their complements.
  for (int c = 0; c < 8; ++c) EXPECT_EQ(marchingCubesEdgeTable[c], start[c]) << c;
  // Swapping inside and outside crosses the same edges.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(marchingCubesEdgeTable[c], marchingCubesEdgeTable[255 - c]) << c;
}

TEST(MarchingCubesTables, EveryTriangleRowUsesExactlyTheMarkedEdges) {
  for (int c = 0; c < 256; ++c) {
    unsigned used = 0;
    int m = 0;
    // Reads entries up to the first -1 or the sixteenth, setting one bit per edge index named, so
    // used becomes a mask comparable with the edge table.
    for (; m < 16 && marchingCubesTriangleTable[c][m] != -1; ++m) used |= 1u << marchingCubesTriangleTable[c][m];
    // Entries come in threes, one triangle each.
    EXPECT_EQ(m % 3, 0) << c;
    for (; m < 16; ++m) EXPECT_EQ(marchingCubesTriangleTable[c][m], -1) << c;
    // Every edge the table marks must be used, and no other.
    EXPECT_EQ(used, marchingCubesEdgeTable[c]) << c;
  }
  const std::map<int, std::vector<int>> published = {{1, {0, 8, 3}},           {2, {0, 1, 9}},
                                                     {3, {1, 8, 3, 9, 8, 1}},  {4, {1, 2, 10}},
                                                     {5, {0, 8, 3, 1, 2, 10}}, {7, {2, 8, 3, 2, 10, 8, 10, 9, 8}},
                                                     {8, {3, 11, 2}},          {15, {9, 8, 10, 10, 8, 11}},
                                                     {254, {0, 3, 8}}};
  // Only the listed leading entries of each row are compared; the loop above covers the rest of
  // each row.
  for (const auto& [c, row] : published)
    for (size_t m = 0; m < row.size(); ++m) EXPECT_EQ(marchingCubesTriangleTable[c][m], row[m]) << c << " " << m;
}

TEST(MarchingCubes, SingleCornerBelowTheLevelGivesCaseOne) {
  // Flat values [1, 0, 1, ...]: V(0, 0, 1) = 0, corner 0 of the only cell.
  const EnergyMatrix m =
      cartesianField(2, 2, 2, [](int i, int j, int k) { return i == 0 && j == 0 && k == 1 ? 0.0 : 1.0; });
  TriangleList triangles;
  // Level 0.5 lies halfway between 0 and 1, so each crossing is an edge midpoint; with indices
  // divided by the count 2, corner (0, 0, 1) maps to (0, 0, 0.5) and its crossing towards i = 1
  // lands at x = 0.25.
  ASSERT_EQ(buildIsoSurface(m, 2, 2, 2, triangles, 0.5), 1);
  ASSERT_EQ(triangles.size(), 1u);
  const CTriangle& t = *triangles[0];
  expectNear(t.p0, {0.25, 0, 0.5});
  expectNear(t.p1, {0, 0, 0.25});
  expectNear(t.p2, {0, 0.25, 0.5});
  const double s = 1 / std::sqrt(3.0);
  // The normal has unit length, each component 1/sqrt(3) in size.
  expectNear(t.normal, {s, s, -s});
  // Only vertices and normal are set.
  EXPECT_EQ(t.E1, Vector3());
  EXPECT_EQ(t.regionA, nullptr);
}

TEST(MarchingCubes, InputsThatGiveNoTriangles) {
  TriangleList triangles;
  // The list starts with one triangle; the final size check shows that none of the calls below
  // adds to it or clears it.
  triangles.push_back(std::make_unique<CTriangle>());
  const auto field = [](int i, int, int) { return double(i); };

  EnergyMatrix cylindric = cartesianField(2, 2, 2, field);
  cylindric.layout = GridCylindric;
  EXPECT_EQ(buildIsoSurface(cylindric, 2, 2, 2, triangles, 0.5), 0);
  cylindric.layout = GridSpheric;
  EXPECT_EQ(buildIsoSurface(cylindric, 2, 2, 2, triangles, 0.5), 0);

  // A single z layer forms no cell.
  const EnergyMatrix flat = cartesianField(3, 3, 1, field);
  EXPECT_EQ(buildIsoSurface(flat, 3, 3, 1, triangles, 0.5), 0);
  const EnergyMatrix ramp = cartesianField(3, 3, 3, field);
  // A single y count forms no cell even though the matrix holds three layers.
  EXPECT_EQ(buildIsoSurface(ramp, 3, 1, 3, triangles, 0.5), 0);
  EXPECT_EQ(buildIsoSurface(ramp, 3, 3, 3, triangles, -1.0), 0);  // all at or above
  EXPECT_EQ(buildIsoSurface(ramp, 3, 3, 3, triangles, 2.5), 0);   // all below
  EXPECT_EQ(triangles.size(), 1u);
}

TEST(MarchingCubes, CountsBeyondTheMatrixReadOnlyWhatItHolds) {
  const EnergyMatrix ramp = cartesianField(3, 3, 3, [](int i, int, int) { return double(i); });
  TriangleList triangles;
  // Only the cells with i = 0 straddle 0.5, and the matrix holds two in j by two in k of them,
  // each cut by a flat plane.
  ASSERT_EQ(buildIsoSurface(ramp, 50, 50, 50, triangles, 0.5), 8);  // 2 x 2 cells, 2 triangles each
  for (const auto& t : triangles)
    for (const Vector3& p : {t->p0, t->p1, t->p2}) {
      EXPECT_DOUBLE_EQ(p.x, 0.5 / 50);  // coordinates still divided by the counts given
      // The largest y index is 2, divided by the count 50.
      EXPECT_LE(p.y, 2.0 / 50);
    }
}

// The count a display judges a surface by is what the build then makes.
TEST(MarchingCubes, TheCountBeforeBuildingIsWhatTheBuildMakes) {
  const EnergyMatrix noise =
      cartesianField(9, 8, 7, [](int i, int j, int k) { return (i * 7919 + j * 104729 + k * 31) % 97; });
  const EnergyMatrix ramp = cartesianField(3, 3, 3, [](int i, int, int) { return double(i); });
  for (const double level : {-1.0, 0.5, 10.0, 48.5, 96.0, 200.0}) {
    SCOPED_TRACE(level);
    TriangleList triangles;
    EXPECT_EQ(countIsoSurfaceTriangles(noise, 9, 8, 7, level),
              static_cast<uint64_t>(buildIsoSurface(noise, 9, 8, 7, triangles, level)));
  }
  EXPECT_EQ(countIsoSurfaceTriangles(ramp, 50, 50, 50, 0.5), 8u);  // only the cells the matrix holds
}

TEST(MarchingCubes, LargestCoordinateIsBelowOne) {
  const EnergyMatrix ramp = cartesianField(4, 4, 4, [](int i, int j, int k) { return i + j + k; });
  TriangleList triangles;
  ASSERT_GT(buildIsoSurface(ramp, 4, 4, 4, triangles, 4.5), 0);
  double largest = 0;
  for (const auto& t : triangles)
    for (const Vector3& p : {t->p0, t->p1, t->p2}) largest = std::max({largest, p.x, p.y, p.z});
  // The grid holds indices 0 to 3, so the largest coordinate is 3 / 4 = 0.75 and never reaches 1.
  EXPECT_DOUBLE_EQ(largest, 0.75);
}

TEST(MarchingCubes, LevelAtTheMaximumCollapsesTrianglesOntoThePeak) {
  const EnergyMatrix peak =
      cartesianField(3, 3, 3, [](int i, int j, int k) { return i == 1 && j == 1 && k == 1 ? 5.0 : 1.0; });
  TriangleList triangles;
  // Only the peak sits at level 5, and each crossing edge runs from it to a voxel of 1;
  // vertexInterp returns the end at the level, so every vertex collapses to (1, 1, 1) / 3 and the
  // normal is zero.
  ASSERT_GT(buildIsoSurface(peak, 3, 3, 3, triangles, 5.0), 0);
  const Vector3 centre(1.0 / 3, 1.0 / 3, 1.0 / 3);
  for (const auto& t : triangles) {
    EXPECT_EQ(t->p0, centre);
    EXPECT_EQ(t->p1, centre);
    EXPECT_EQ(t->p2, centre);
    EXPECT_EQ(t->normal, Vector3());
  }
}

TEST(MarchingCubes, VertexInterpTestsTheEndsFirst) {
  const Vector3 a(0, 0, 0), b(1, 2, 3);
  EXPECT_EQ(vertexInterp(1.0, a, b, 1.0, 1.0), a);  // both at the level: pa wins
  EXPECT_EQ(vertexInterp(2.0, a, b, 1.0, 2.0), b);
  EXPECT_EQ(vertexInterp(7.0, a, b, 4.0, 4.0), a);  // a flat edge
  // (1.5 - 1) / (3 - 1) = 0.25 of the way from a to b gives (0.25, 0.5, 0.75).
  expectNear(vertexInterp(1.5, a, b, 1.0, 3.0), {0.25, 0.5, 0.75});
}

// A ball of radius 6 grid steps around an off-grid centre, in a 20^3 grid.
class SphereSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    const EnergyMatrix field = cartesianField(20, 20, 20, [](int i, int j, int k) {
      // Energy falling off outward: inside the ball the value is above the level.
      return 10.0 - std::sqrt((i - 9.3) * (i - 9.3) + (j - 9.6) * (j - 9.6) + (k - 9.45) * (k - 9.45));
    });
    // The level 10 - 6 = 4 is met at distance 6 from the centre; after dividing by 20 the ball has
    // radius 0.3.
    count = buildIsoSurface(field, 20, 20, 20, triangles, 10.0 - kRadius);
  }
  static constexpr double kRadius = 6.0;
  TriangleList triangles;
  int count = 0;
};

TEST_F(SphereSurface, IsClosed) {
  // The return value counts the triangles appended to the empty list.
  ASSERT_EQ(count, static_cast<int>(triangles.size()));
  ASSERT_GT(count, 100);
  // Neighbouring cells compute a shared crossing from opposite ends: merge within 1e-9.
  using Key = std::tuple<long long, long long, long long>;
  std::map<Key, int> ids;
  auto id = [&](const Vector3& p) {
    // Rounding to units of 1e-9 gives both copies of a shared crossing the same key.
    const Key key{std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9)};
    // emplace keeps the first id of a key, so each new point gets the map size before insertion.
    return ids.emplace(key, static_cast<int>(ids.size())).first->second;
  };
  std::map<std::pair<int, int>, int> edgeUse;
  for (const auto& t : triangles) {
    const int v[3] = {id(t->p0), id(t->p1), id(t->p2)};
    // minmax orders each edge, so both triangles sharing it count the same key.
    for (int e = 0; e < 3; ++e) ++edgeUse[std::minmax(v[e], v[(e + 1) % 3])];
  }
  // On a closed surface each edge borders exactly two triangles.
  for (const auto& [edge, uses] : edgeUse) EXPECT_EQ(uses, 2) << edge.first << "-" << edge.second;
}

TEST_F(SphereSurface, EnclosesTheBallVolume) {
  // Divergence theorem: the signed volume of the closed surface.
  double volume = 0;
  // Each term is the signed volume of the tetrahedron from the origin to the triangle; over a
  // closed surface they sum to the enclosed volume.
  for (const auto& t : triangles) volume += dot(t->p0, cross(t->p1, t->p2)) / 6.0;
  const double r = kRadius / 20.0;
  // For r = 0.3 this is about 0.1131; the 3% tolerance allows for the faceted surface.
  const double expected = 4.0 / 3.0 * M_PI * r * r * r;
  EXPECT_NEAR(std::abs(volume), expected, 0.03 * expected);
  // The normals all point the same way around the ball (outward or inward).
  const Vector3 centre(9.3 / 20, 9.6 / 20, 9.45 / 20);
  int outward = 0;
  for (const auto& t : triangles) outward += dot(t->normal, t->p0 - centre) > 0 ? 1 : 0;
  // Either no normal or every normal points away from the centre.
  EXPECT_TRUE(outward == 0 || outward == count) << outward << " of " << count;
}

}  // namespace
