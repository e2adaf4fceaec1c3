// The previews' decisions: pixels to the scan plane, the scan-point tools, "Change
// View", the colour-theme strip and the side of a triangle that shows.

#include "Dialogs/PreviewGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "Displays/CameraSteps.h"

#include "Geometry/CTriangle.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/Sphere.h"

namespace {

// A camera in projection mode 1 at the given eye distance. At distance 100 the view height spans
// 100 nm, as the first test's numbers show.
ViewTransform scanCamera(double distance) {
  ViewTransform camera;
  camera.projectionMode = 1;
  camera.eyeTranslation[2] = distance;
  return camera;
}

// Pixel a maps to (a + 0.5) × 0.25 − 50: a = 0 gives −49.875 and a = 200 gives 0.125. Rows grow
// towards +y, so b = 199 gives −0.125. At 800 × 400 the height still spans 100 nm, while the width
// spans 200 nm: 799.5 × 0.25 − 100 = 99.875.
TEST(ScreenToWorld, MapsPixelMiddlesOverTheViewSpanAndFollowsTheAspectOnlyAcross) {
  struct Case {
    int width, height, a, b;
    ScanPosition world;
  };
  // 100 nm over 400 pixels: a pixel is 0.25 nm wide and maps to its middle.
  const Case cases[] = {
      {400, 400, 0, 0, {-49.875, -49.875, 0}},
      {400, 400, 200, 199, {0.125, -0.125, 0}},
      {400, 400, 399, 399, {49.875, 49.875, 0}},
      {800, 400, 799, 399, {99.875, 49.875, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const ScanPosition p = screenToWorld(scanCamera(100), c.width, c.height, c.a, c.b, ScanPlane{});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.world[i], 1e-9);
  }
}

// The rotation centre (1, 2, 3) shifts the two in-plane axes, and the locked axis takes the
// plane's fixed value: 9 for z, 8 for y or 7 for x. In XZ the screen's second axis becomes z
// (−49.875 + 3 = −46.875). In YZ the first axis becomes y (49.875 + 2 = 51.875).
TEST(ScreenToWorld, LockedPlanesKeepTheirFixedCoordinate) {
  ViewTransform camera = scanCamera(100);
  camera.rotationCentre[0] = 1, camera.rotationCentre[1] = 2, camera.rotationCentre[2] = 3;
  const ScanPlane xy{0, true, 7, 8, 9}, xz{1, true, 7, 8, 9}, yz{2, true, 7, 8, 9};
  const auto near = [](const ScanPosition& p, const ScanPosition& q) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], q[i], 1e-9) << i;
  };
  near(screenToWorld(camera, 400, 400, 399, 0, xy), {50.875, -47.875, 9});
  near(screenToWorld(camera, 400, 400, 399, 0, xz), {50.875, 8, -46.875});
  near(screenToWorld(camera, 400, 400, 399, 0, yz), {7, 51.875, -46.875});
}

// A 200 nm cube centred on the origin, used as the sample bounds by the scan tools.
const std::optional<Bounds> kBounds = Bounds{{-100, -100, -100}, {100, 100, 100}};

// Spacing 1 from 0 to 10 gives 11 points, both ends included.
TEST(ScanTools, LineAddsFromTheStartToTheEndAndSkipsBounds) {
  ScanPositions points;
  EXPECT_EQ(addLinePoints(points, kBounds, {0, 0, 0}, {10, 0, 0}, 1), ScanToolOutcome::Done);
  ASSERT_EQ(points.size(), 11u);
  for (int k = 0; k <= 10; ++k) EXPECT_DOUBLE_EQ(points[k][0], k);

  // A 1000 nm line at 100 nm: 11 points from the start to the end.
  const std::optional<Bounds> wide = Bounds{{-1000, -1000, -1000}, {1000, 1000, 1000}};
  points.clear();
  addLinePoints(points, wide, {-500, 0, 0}, {500, 0, 0}, 100);
  ASSERT_EQ(points.size(), 11u);
  EXPECT_EQ(points.front(), (ScanPosition{-500, 0, 0}));
  EXPECT_NEAR(points.back()[0], 500, 1e-9);
  // A drag a little longer or shorter ends at the nearest whole spacing.
  for (const double end : {480.0, 530.0}) {
    points.clear();
    addLinePoints(points, wide, {-500, 0, 0}, {end, 0, 0}, 100);
    ASSERT_EQ(points.size(), 11u) << end;
    EXPECT_NEAR(points.back()[0], 500, 1e-9) << end;
  }

  points.clear();
  // From 95, the points 95 to 99 are kept and 100 is dropped, because a point on the bound counts
  // as outside.
  addLinePoints(points, kBounds, {95, 0, 0}, {105, 0, 0}, 1);  // 100 lies on the bound
  EXPECT_EQ(points.size(), 5u);

  // A zero, negative or NaN spacing adds nothing, yet still reports Done.
  for (const double spacing : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    points.clear();
    EXPECT_EQ(addLinePoints(points, kBounds, {0, 0, 0}, {10, 0, 0}, spacing), ScanToolOutcome::Done);
    EXPECT_TRUE(points.empty());
  }
  // 90 nm at 0.0001 would be about 900,001 points. The tool refuses with TooMany and adds none.
  EXPECT_EQ(addLinePoints(points, kBounds, {0, 0, 0}, {90, 0, 0}, 1e-4), ScanToolOutcome::TooMany);
  EXPECT_TRUE(points.empty());
}

// The corners are given in either order. Along x, 0 to 4 gives 5 points; along y, 2.4 rounds to 2
// spacings, giving 3. The last axis varies fastest, so the second point is (0, 1, 0) and the
// fourth is (1, 0, 0).
TEST(ScanTools, AreaHoldsItsEdgesWithTheFirstAxisOutermost) {
  ScanPositions points;
  addAreaPoints(points, kBounds, {4, 2.4, 0}, {0, 0, 0}, 1, ScanPlane{});
  ASSERT_EQ(points.size(), 15u);  // 5 x 3: 2.4 rounds to 2 spacings
  EXPECT_EQ(points[0], (ScanPosition{0, 0, 0}));
  EXPECT_EQ(points[1], (ScanPosition{0, 1, 0}));
  EXPECT_EQ(points[3], (ScanPosition{1, 0, 0}));
  EXPECT_EQ(points.back(), (ScanPosition{4, 2, 0}));

  points.clear();
  // With plane axis 1 locked, the box spans x and z: 3 points along x, 1 along y, and z = 2.5
  // rounds up to 3 spacings, giving 4 points.
  addAreaPoints(points, kBounds, {0, 5, 0}, {2, 5, 2.5}, 1, ScanPlane{1, true});
  EXPECT_EQ(points.size(), 12u);  // 3 x 1 x 4
  EXPECT_EQ(addAreaPoints(points, kBounds, {0, 0, 0}, {90, 90, 0}, 0.1, ScanPlane{}), ScanToolOutcome::TooMany);
}

// Only points strictly inside the rectangle (0, 0)–(2, 4) go. (1, 1, 0) is removed, points on its
// edges stay, and the survivors keep their order.
TEST(ScanTools, DeleteKeepsPointsOnTheEdgeAndTheOrderOfTheRest) {
  ScanPositions points = {{0, 0, 0}, {5, 5, 0}, {1, 1, 0}, {2, 0, 7}, {3, 3, 0}};
  deletePointsInside(points, {2, 4, 0}, {0, 0, 0}, ScanPlane{});
  EXPECT_EQ(points, (ScanPositions{{0, 0, 0}, {5, 5, 0}, {2, 0, 7}, {3, 3, 0}}));
}

// A sphere of radius 40 at (100, 0, -20) on a substrate 100 times wider.
quivex_sample sphereOnWideSubstrate() {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  sample.substrate.scale = Vector3(10000, 10000, 10000);
  auto* sphere = new Sphere();
  sphere->radius = 40.0;
  sphere->translation = Vector3(100.0, 0.0, -20.0);
  sample.addObject(sphere);
  return sample;
}

TEST(Framing, TheSampleIsItsObjectsElseItsSubstrate) {
  quivex_sample sample = sphereOnWideSubstrate();
  std::optional<Bounds> box = sampleExtent(sample);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->min[0], 60, 1);
  EXPECT_NEAR(box->max[0], 140, 1);
  EXPECT_NEAR(box->min[2], -60, 1);
  EXPECT_NEAR(box->max[2], 20, 1);

  sample.objects.clear();
  box = sampleExtent(sample);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->min, (ScanPosition{-5000, -5000, 0}));
  EXPECT_EQ(box->max, (ScanPosition{5000, 5000, 0}));

}

// Beam radius 5 and spacing 100: points at ±500 widen x to ±505. y is widened to two spacings,
// −100 to 100.
TEST(Framing, TheScanViewHoldsThePointsAndTheObjectsWithALeastSize) {
  quivex_sample sample = sphereOnWideSubstrate();
  std::optional<Bounds> box = scanViewExtent(sample, {{-500, 0, 0}, {500, 0, 0}}, 5, 100);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->min[0], -505, 1e-9);
  EXPECT_NEAR(box->max[0], 505, 1e-9);
  EXPECT_NEAR(box->min[1], -100, 1e-9) << "widened to two spacings";

  sample.objects.clear();
  // With one point, the least size is the larger of ten radii (50) and two spacings (20), centred
  // on the point.
  box = scanViewExtent(sample, {{3, 4, 0}}, 5, 10);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->max[0] - box->min[0], 50, 1e-9) << "ten beam radii, not the 10 um substrate";
  EXPECT_NEAR((box->max[1] + box->min[1]) / 2, 4, 1e-9);
  // Without points: the substrate.
  box = scanViewExtent(sample, {}, 5, 10);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->max[0], 5000);
}

// Where a world point shows in the camera's clip space: (x, y) in [-1, 1] is in view.
std::array<double, 2> onScreen(const ViewTransform& camera, int width, int height, const ScanPosition& p) {
  // Far plane 1e5. The matrices are read column-major, and dividing by w gives normalised device
  // coordinates.
  const Matrix4 m = multiply(cameraProjectionMatrix(camera, width, height, 1e5), cameraModelViewMatrix(camera));
  double out[4];
  for (int row = 0; row < 4; ++row) out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
  return {out[0] / out[3], out[1] / out[3]};
}

// The box is the sphere's extent. Framing must centre it (x = 100) and keep all eight corners
// inside the view, with at least one beyond half the view.
TEST(Framing, TheCameraShowsTheWholeBoxAndFillsTheView) {
  const Bounds box{{60, -40, -60}, {140, 40, 20}};
  struct Case {
    const char* name;
    int projection, axis, width, height;
  };
  const Case cases[] = {
      {"perspective wide", 0, 0, 400, 300},  {"perspective tall", 0, 0, 300, 400},
      {"flat along z", 1, 0, 400, 300},      {"flat along y", 1, 1, 400, 300},
      {"flat along x, tall", 1, 2, 200, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform camera;  // the reset orientation, far away and off centre
    camera.projectionMode = c.projection;
    camera.orthographicView = c.axis;
    camera.eyeTranslation[2] = 1e6;
    camera.rotationCentre[0] = -3000;
    frameCamera(camera, box, c.width, c.height);
    EXPECT_EQ(camera.rotationCentre[0], 100);
    double reach = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
      // Bits 0, 1 and 2 of the corner number pick max or min on x, y and z.
      const ScanPosition p{corner & 1 ? box.max[0] : box.min[0], corner & 2 ? box.max[1] : box.min[1],
                           corner & 4 ? box.max[2] : box.min[2]};
      const std::array<double, 2> at = onScreen(camera, c.width, c.height, p);
      EXPECT_LT(std::fabs(at[0]), 1.0) << corner;
      EXPECT_LT(std::fabs(at[1]), 1.0) << corner;
      reach = std::max({reach, std::fabs(at[0]), std::fabs(at[1])});
    }
    EXPECT_GT(reach, 0.5) << "the box is not a dot in the middle";
  }
}

TEST(ChangeView, CyclesTheRegionsInIdOrder) {
  quivex_sample sample;
  // With no regions, there is no next region and the result is −1.
  EXPECT_EQ(nextRegionId(sample, -1), -1);
  for (const int id : {9, 3, 5}) {
    auto* region = new Region_Info;
    region->regionId = id;
    sample.regions[id] = ClonePtr<Region_Info>(region);
  }
  // The regions were inserted as 9, 3, 5. The cycle starts at the lowest id, goes upwards and
  // wraps from 9 back to 3.
  int current = firstRegionId(sample);
  EXPECT_EQ(current, 3);
  for (const int expected : {5, 9, 3}) EXPECT_EQ(current = nextRegionId(sample, current), expected);
}

TEST(ThemeTexels, AddsTheEndStopsAndBlendsBetweenStops) {
  std::map<int32_t, ThemeColour> stops = {{5, {1, 0, 0}}, {20, {0, 0, 1}}};
  const std::vector<ThemeColour> texels = themeTexels(stops);
  // The strip has 32 texels. End stops at 0 and 31 are added to the caller's map, copying the
  // colours of the nearest stops.
  ASSERT_EQ(texels.size(), 32u);
  EXPECT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops.at(0), (ThemeColour{1, 0, 0}));
  EXPECT_EQ(stops.at(31), (ThemeColour{0, 0, 1}));
  // Texel 19, one before the blue stop at 20, is already pure blue.
  EXPECT_EQ(texels[19], (ThemeColour{0, 0, 1}));
  EXPECT_EQ(texels[3], (ThemeColour{1, 0, 0}));
  EXPECT_NEAR(texels[12][0], 0.5, 1e-12);

  std::map<int32_t, ThemeColour> adjacent = {{0, {1, 1, 1}}, {1, {0, 0, 0}}, {31, {0, 0, 0}}};
  // For neighbouring stops 0 and 1, texel 1 takes its own stop's colour.
  EXPECT_EQ(themeTexels(adjacent)[1], (ThemeColour{0, 0, 0}));

  // A stop past texel 31 writes no texel, but its colour still fills the added end stop at 31.
  std::map<int32_t, ThemeColour> outside = {{0, {1, 0, 0}}, {40, {0, 1, 0}}};
  const std::vector<ThemeColour> clipped = themeTexels(outside);
  EXPECT_EQ(clipped.size(), 32u);  // 40 wrote nothing
  EXPECT_EQ(clipped[31], (ThemeColour{0, 1, 0}));

  // An empty map yields no texels and gains no end stops.
  std::map<int32_t, ThemeColour> none;
  EXPECT_TRUE(themeTexels(none).empty());
  EXPECT_TRUE(none.empty());
}

// Twice the area a triangle covers on the screen, positive when its corners run
// anticlockwise there: the side its normal points into is then turned to the viewer.
double screenWinding(const ViewTransform& camera, const CTriangle& t) {
  // The cross product of two edges in normalised screen coordinates on a 300 × 300 view.
  std::array<double, 2> corner[3];
  int k = 0;
  for (const Vector3* p : {&t.p0, &t.p1, &t.p2}) corner[k++] = onScreen(camera, 300, 300, {p->x, p->y, p->z});
  return (corner[1][0] - corner[0][0]) * (corner[2][1] - corner[0][1]) -
         (corner[2][0] - corner[0][0]) * (corner[1][1] - corner[0][1]);
}

TEST(FacingSide, EveryTriangleShowsTheSideTurnedToTheViewerWhereverTheCameraLooksFrom) {
  // Twelve divisions each way. The sphere sits off the view's centre, so the facing test cannot
  // rely on the object being centred.
  Sphere sphere;  // off the view's centre, as a second object or a pan puts it
  sphere.radius = 40;
  sphere.divisionsTheta = sphere.divisionsPhi = 12;
  sphere.translation = Vector3(100, 30, -20);
  std::vector<CTriangle> triangles;
  sphere.GenerateTriangles(triangles, nullptr, nullptr);
  struct Case {
    const char* name;
    int projection, axis;
    double turn;  // degrees about (1, 1, 0), which the flat views do not follow
    double eyeX, centreX;
  };
  const Case cases[] = {
      {"perspective", 0, 0, 0, 0, 100},        {"perspective, panned", 0, 0, 0, 60, 100},
      {"perspective, centred off", 0, 0, 0, 0, -50}, {"perspective, turned", 0, 0, 50, 0, 0},
      {"flat along z", 1, 0, 50, 0, 0},        {"flat along y", 1, 1, 50, 0, 0},
      {"flat along x", 1, 2, 50, 0, 0},
  };
  // Each camera must agree, triangle by triangle, with the on-screen winding. Triangles seen edge
  // on are skipped because their sign is noise.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform camera;
    camera.projectionMode = c.projection;
    camera.orthographicView = c.axis;
    camera.rotateAboutAxis(1, 1, 0, c.turn);
    camera.eyeTranslation[0] = c.eyeX;
    camera.eyeTranslation[2] = 400;
    camera.rotationCentre[0] = c.centreX;
    const CameraFacing facing(camera);
    int mismatched = 0, seen = 0;
    for (const CTriangle& t : triangles) {
      const double winding = screenWinding(camera, t);
      if (std::fabs(winding) < 1e-9) continue;  // seen edge on
      ++seen;
      if (facing(t) != (winding > 0)) ++mismatched;
    }
    EXPECT_GT(seen, 1000);
    EXPECT_EQ(mismatched, 0);
  }

  // The triangle's normal is +z. shownRegion gives regionB when facing is true and regionA
  // otherwise.
  Region_Info a, b;
  CTriangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // normal +z
  t.regionA = &a;
  t.regionB = &b;
  EXPECT_EQ(shownRegion(t, true), &b);
  EXPECT_EQ(shownRegion(t, false), &a);
}

}  // namespace
