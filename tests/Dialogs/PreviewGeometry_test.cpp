// The previews' decisions: pixels to the scan plane, the scan-point tools, "Change
// View" and the colour-theme strip.

#include "Dialogs/PreviewGeometry.h"

#include <gtest/gtest.h>

#include <limits>

#include "Sample/CTriangle.h"
#include "Sample/Region_Info.h"
#include "Sample/quivex_sample.h"

namespace {

ViewTransform scanCamera(double distance) {
  ViewTransform camera;
  camera.projectionMode = 1;
  camera.eyeTranslation[2] = distance;
  return camera;
}

TEST(ScreenToWorld, MapsTheViewSpanAndFollowsTheAspectOnlyAcross) {
  struct Case {
    int width, height, a, b;
    ScanPosition world;
  };
  const Case cases[] = {
      {400, 400, 0, 0, {-50, -50, 0}},
      {400, 400, 200, 200, {0, 0, 0}},
      {400, 400, 400, 400, {50, 50, 0}},
      {800, 400, 800, 400, {100, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const ScanPosition p = screenToWorld(scanCamera(100), c.width, c.height, c.a, c.b, ScanPlane{});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.world[i], 1e-9);
  }
}

TEST(ScreenToWorld, LockedPlanesKeepTheirFixedCoordinate) {
  ViewTransform camera = scanCamera(100);
  camera.rotationCentre[0] = 1, camera.rotationCentre[1] = 2, camera.rotationCentre[2] = 3;
  const ScanPlane xy{0, true, 7, 8, 9}, xz{1, true, 7, 8, 9}, yz{2, true, 7, 8, 9};
  EXPECT_EQ(screenToWorld(camera, 400, 400, 400, 0, xy), (ScanPosition{51, -48, 9}));
  EXPECT_EQ(screenToWorld(camera, 400, 400, 400, 0, xz), (ScanPosition{51, 8, -47}));
  EXPECT_EQ(screenToWorld(camera, 400, 400, 400, 0, yz), (ScanPosition{7, 52, -47}));
}

const std::optional<Bounds> kBounds = Bounds{{-100, -100, -100}, {100, 100, 100}};

TEST(ScanTools, LineAddsFromTheStartToBeforeTheEndAndSkipsBounds) {
  ScanPositions points;
  EXPECT_EQ(addLinePoints(points, kBounds, {0, 0, 0}, {10, 0, 0}, 1), ScanToolOutcome::Done);
  ASSERT_EQ(points.size(), 10u);
  for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(points[k][0], k);

  points.clear();
  addLinePoints(points, kBounds, {95, 0, 0}, {105, 0, 0}, 1);  // 100 lies on the bound
  EXPECT_EQ(points.size(), 5u);

  for (const double spacing : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    points.clear();
    EXPECT_EQ(addLinePoints(points, kBounds, {0, 0, 0}, {10, 0, 0}, spacing), ScanToolOutcome::Done);
    EXPECT_TRUE(points.empty());
  }
  EXPECT_EQ(addLinePoints(points, kBounds, {0, 0, 0}, {90, 0, 0}, 1e-4), ScanToolOutcome::TooMany);
  EXPECT_TRUE(points.empty());
}

TEST(ScanTools, AreaCountsRoundHalfUpWithTheFirstAxisOutermost) {
  ScanPositions points;
  addAreaPoints(points, kBounds, {4, 2.4, 0}, {0, 0, 0}, 1, ScanPlane{});
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(points[0], (ScanPosition{0, 0, 0}));
  EXPECT_EQ(points[1], (ScanPosition{0, 1, 0}));
  EXPECT_EQ(points[2], (ScanPosition{1, 0, 0}));

  points.clear();
  addAreaPoints(points, kBounds, {0, 5, 0}, {2, 5, 2.5}, 1, ScanPlane{1, true});
  EXPECT_EQ(points.size(), 6u);  // 2 x 1 x 3
  EXPECT_EQ(addAreaPoints(points, kBounds, {0, 0, 0}, {90, 90, 0}, 0.1, ScanPlane{}), ScanToolOutcome::TooMany);
}

TEST(ScanTools, DeleteKeepsPointsOnTheEdgeAndTheOrderOfTheRest) {
  ScanPositions points = {{0, 0, 0}, {5, 5, 0}, {1, 1, 0}, {2, 0, 7}, {3, 3, 0}};
  deletePointsInside(points, {2, 4, 0}, {0, 0, 0}, ScanPlane{});
  EXPECT_EQ(points, (ScanPositions{{0, 0, 0}, {5, 5, 0}, {2, 0, 7}, {3, 3, 0}}));
}

TEST(ChangeView, CyclesTheRegionsInIdOrder) {
  quivex_sample sample;
  EXPECT_EQ(nextRegionId(sample, -1), -1);
  for (const int id : {9, 3, 5}) {
    auto* region = new Region_Info;
    region->regionId = id;
    sample.regions[id] = ClonePtr<Region_Info>(region);
  }
  int current = firstRegionId(sample);
  EXPECT_EQ(current, 3);
  for (const int expected : {5, 9, 3}) EXPECT_EQ(current = nextRegionId(sample, current), expected);
}

TEST(ThemeTexels, AddsTheEndStopsAndBlendsBetweenStops) {
  std::map<int32_t, ThemeColour> stops = {{5, {1, 0, 0}}, {20, {0, 0, 1}}};
  const std::vector<ThemeColour> texels = themeTexels(stops);
  ASSERT_EQ(texels.size(), 32u);
  EXPECT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops.at(0), (ThemeColour{1, 0, 0}));
  EXPECT_EQ(stops.at(31), (ThemeColour{0, 0, 1}));
  EXPECT_EQ(texels[19], (ThemeColour{0, 0, 1}));
  EXPECT_EQ(texels[3], (ThemeColour{1, 0, 0}));
  EXPECT_NEAR(texels[12][0], 0.5, 1e-12);

  std::map<int32_t, ThemeColour> adjacent = {{0, {1, 1, 1}}, {1, {0, 0, 0}}, {31, {0, 0, 0}}};
  EXPECT_EQ(themeTexels(adjacent)[1], (ThemeColour{0, 0, 0}));

  std::map<int32_t, ThemeColour> outside = {{0, {1, 0, 0}}, {40, {0, 1, 0}}};
  const std::vector<ThemeColour> clipped = themeTexels(outside);
  EXPECT_EQ(clipped.size(), 32u);  // 40 wrote nothing
  EXPECT_EQ(clipped[31], (ThemeColour{0, 1, 0}));

  std::map<int32_t, ThemeColour> none;
  EXPECT_TRUE(themeTexels(none).empty());
  EXPECT_TRUE(none.empty());
}

TEST(FacingSide, ChoosesSideBForTrianglesFacingTheCamera) {
  Region_Info a, b;
  CTriangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // normal +z
  t.regionA = &a;
  t.regionB = &b;
  ViewTransform camera;
  camera.setMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  camera.eyeTranslation[2] = 100;
  EXPECT_EQ(shownRegion(t, facesSampleCamera(t, camera)), &b);
  camera.eyeTranslation[2] = -100;
  EXPECT_EQ(shownRegion(t, facesSampleCamera(t, camera)), &a);
  // The scan view's eye at z = -500 looks at a +z normal from behind.
  EXPECT_FALSE(facesScanCamera(t));
}

}  // namespace
