// What the trajectory display draws: which kept trajectories, their segment colours
// and collision markers, the energy ramp, the sample colours and the labels.

#include "Displays/TrajectoryScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Options/OptionsDisplay.h"
#include "Results/electron_trajectory.h"
#include "Geometry/CTriangle.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"

namespace {

// Compares each channel to within 1e-12, tight enough to catch a wrong ramp point but not rounding
// error.
void expectColour(const Rgb& actual, const Rgb& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-12);
  EXPECT_NEAR(actual.g, expected.g, 1e-12);
  EXPECT_NEAR(actual.b, expected.b, 1e-12);
}

// Ignores the alpha channel; the marker tests check alpha on its own.
void expectColour(const Rgba& actual, const Rgb& expected) { expectColour(Rgb{actual.r, actual.g, actual.b}, expected); }

TEST(EnergyToColour, RunsFromDarkBlueThroughRedToYellow) {
  struct Case {
    double x;
    Rgb colour;
  };
  // Five points along the ramp: 0.5 is pure red, and 0.25 has half of the dark end's blue, 0.325
  // against 0.65.
  const Case cases[] = {{0.0, {0, 0, 0.65}}, {0.25, {0, 0.6, 0.325}}, {0.5, {1, 0, 0}},
                        {0.75, {1, 0.35, 0}}, {1.0, {1, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    expectColour(energyToColour(c.x), c.colour);
  }
}

// Kept trajectories built by hand, owned here.
class Kept {
 public:
  // A trajectory along x with the given energies (keV) and collision types.
  electron_trajectory* add(int flags, int order, std::vector<double> energies, std::vector<int> types = {}) {
    auto t = std::make_unique<electron_trajectory>();
    t->flags = flags;
    t->order = order;
    for (std::size_t k = 0; k < energies.size(); ++k) {
      auto* c = new trajectory_collision;
      // Collision k sits at x = k, so consecutive collisions are one unit apart.
      c->x = static_cast<double>(k);
      c->energy = energies[k];
      // Collisions past the end of the types vector get type 3. With type 3, none of the elastic
      // cost cases below draws a marker.
      c->type = static_cast<CollisionKind>(k < types.size() ? types[k] : 3);
      // No region by default, so a region colour appears only where a test sets one.
      c->region = nullptr;
      t->collisions.push_back(c);
    }
    // list keeps the add order and is what the scene is built from; owned keeps each trajectory
    // alive for as long as the Kept instance.
    list.push_back(t.get());
    owned.push_back(std::move(t));
    return list.back();
  }
  void addMany(int count, int flags) {
    // Secondaries get order 2 and primaries order 1. The two energies give each trajectory exactly
    // one segment.
    for (int i = 0; i < count; ++i) add(flags, flags & TrajectorySecondary ? 2 : 1, {10, 5});
  }
  std::vector<electron_trajectory*> list;

 private:
  std::vector<std::unique_ptr<electron_trajectory>> owned;
};

OptionsDisplay displayOptions(int colouring, int collisions = CollisionsNone) {
  OptionsDisplay display;
  display.trajectoryColouring = colouring;
  display.collisionDisplay = collisions;
  // The markers test expects this opacity as each marker's alpha.
  display.trajectoryOpacity = 0.5f;
  return display;
}

TEST(TrajectoryScene, SecondariesNeverCountTowardTheLimit) {
  Kept mixed;
  mixed.addMany(150, 0);
  mixed.addMany(10, TrajectorySecondary);
  mixed.addMany(60, 0);
  // One segment per trajectory: 200 primaries and the 10 secondaries met before them.
  const TrajectoryScene scene = buildTrajectoryScene(mixed.list, 200, displayOptions(TrajectorySolidBlue));
  // Of the last 60 primaries only 50 fit under the limit of 200; the 10 secondaries come before
  // the 200th primary and are all drawn.
  ASSERT_EQ(scene.segments.size(), 210u);
  int green = 0;
  // Under solid blue, a green channel of 1.0 marks the secondaries' segments.
  for (const TrajectorySegment& s : scene.segments) green += s.colour.g == 1.0;
  EXPECT_EQ(green, 10);

  Kept late;
  late.addMany(200, 0);
  late.addMany(5, TrajectorySecondary);
  // Secondaries that come after the 200th primary are dropped, leaving 200 segments.
  EXPECT_EQ(buildTrajectoryScene(late.list, 200, displayOptions(TrajectorySolidBlue)).segments.size(), 200u);
}

// The cost of what is drawn is counted before anything is made: trajectories are taken
// in order while the next one fits, a marker costing kMarkerDrawCost segments.
TEST(TrajectoryScene, TakesTrajectoriesWhileTheirDrawingFitsAndCountsWhatWasAsked) {
  Kept kept;
  // Each of these costs 54 when elastic markers are shown: 4 segments plus 5 markers at 10 each.
  for (int i = 0; i < 4; ++i) kept.add(0, 1, {5, 4, 3, 2, 1}, {0, 0, 0, 0, 0});  // 4 segments, 5 elastic
  kept.add(TrajectorySecondary, 2, {2, 1});                                   // 1 segment
  kept.add(0, 1, {5, 4, 3, 2, 1});
  struct Case {
    int limit;
    int collisions;
    uint64_t mostCost;
    int shown, wanted;
    uint64_t wantedCost;
    std::size_t segments;
  };
  const Case cases[] = {
      {200, CollisionsNone, 1000000, 5, 5, 21, 21},  // all of them
      {200, CollisionsNone, 12, 3, 5, 21, 12},       // the fourth would pass 12
      {200, CollisionsNone, 17, 4, 5, 21, 17},       // the secondary fits after the fourth
      {200, CollisionsNone, 3, 0, 5, 21, 0},
      {2, CollisionsNone, 4, 1, 2, 8, 4},            // what the limit asks for only
      {200, CollisionsElastic, 120, 2, 5, 221, 8},   // 4 + 5 x 10 a trajectory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << " " << c.collisions << " " << c.mostCost);
    const TrajectoryScene scene =
        buildTrajectoryScene(kept.list, c.limit, displayOptions(TrajectorySolidBlue, c.collisions), c.mostCost);
    EXPECT_EQ(scene.shown, c.shown);
    EXPECT_EQ(scene.wanted, c.wanted);
    EXPECT_EQ(scene.wantedCost, c.wantedCost);
    EXPECT_EQ(scene.segments.size(), c.segments);
  }
}

TEST(TrajectoryScene, MarkersFollowTheCollisionTypeAndMode) {
  struct Case {
    int mode;
    std::vector<Rgb> colours;  // for the collision types 0, 1, 2, 3 in that order
  };
  const Case cases[] = {
      {CollisionsNone, {}},
      {CollisionsAllIntersections, {{0, 1, 0}, {1, 1, 0}}},
      {CollisionsElastic, {{0.5, 0, 1}}},
      {CollisionsRegionIntersect, {{0, 1, 0}}},
      {CollisionsInelastic, {{1, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Kept kept;
    // One collision of each type 0 to 3, so the number of markers shows which types the mode
    // marks.
    kept.add(0, 1, {4, 3, 2, 1}, {0, 1, 2, 3});
    const TrajectoryScene scene = buildTrajectoryScene(kept.list, 200, displayOptions(TrajectorySolidBlue, c.mode));
    ASSERT_EQ(scene.markers.size(), c.colours.size());
    for (std::size_t i = 0; i < c.colours.size(); ++i) {
      expectColour(scene.markers[i].colour, c.colours[i]);
      // Marker alpha is the display's trajectoryOpacity of 0.5.
      EXPECT_EQ(scene.markers[i].colour.a, 0.5);
    }
  }
}

TEST(TrajectoryScene, OneCollisionOrInvisibleColouringLeaveOnlyMarkers) {
  Kept kept;
  kept.add(0, 1, {4}, {1});
  kept.add(0, 1, {4, 3, 2}, {1, 1, 1});
  kept.add(0, 1, {});  // no collision at all: nothing, and no energy to divide by
  TrajectoryScene scene = buildTrajectoryScene(kept.list, 200, displayOptions(TrajectorySolidBlue, 1));
  // Mode 1 marks every collision here, since all are type 1: 1 + 3 = 4. The empty trajectory adds
  // nothing.
  EXPECT_EQ(scene.markers.size(), 4u);
  EXPECT_EQ(scene.segments.size(), 2u);  // the last collision starts none
  scene = buildTrajectoryScene(kept.list, 200, displayOptions(TrajectoryInvisible, 1));
  EXPECT_EQ(scene.markers.size(), 4u);
  // Invisible colouring drops the segments but keeps the markers.
  EXPECT_TRUE(scene.segments.empty());
}

TEST(TrajectoryScene, SegmentColoursByPrecedence) {
  Region_Info region;
  region.color[0] = 0.2, region.color[1] = 0.4, region.color[2] = 0.6;
  Kept kept;
  electron_trajectory* primary = kept.add(TrajectoryBackscattered, 1, {10, 5});
  kept.add(TrajectoryBackscattered | TrajectorySecondary, 2, {10, 5});
  kept.add(0, 1, {10, 7.5});
  // A segment takes its region from its starting collision, here collision 0 of the first and
  // third trajectories.
  primary->collisions[0]->region = &region;
  kept.list[2]->collisions[0]->region = &region;

  OptionsDisplay highlight = displayOptions(TrajectoryByRegion);
  highlight.highlightBackscattered = 1;
  TrajectoryScene scene = buildTrajectoryScene(kept.list, 200, highlight);
  ASSERT_EQ(scene.segments.size(), 3u);
  // Highlighting the backscattered takes precedence over the region colour the first trajectory
  // also has.
  expectColour(scene.segments[0].colour, {1, 0, 0});
  // A backscattered secondary gets its own colour, although it has no region.
  expectColour(scene.segments[1].colour, {0.5, 0, 0.5});
  expectColour(scene.segments[2].colour, {0.2, 0.4, 0.6});

  // By energy, the ratio of the collision's energy to the first one's.
  scene = buildTrajectoryScene(kept.list, 200, displayOptions(TrajectoryByEnergy));
  // The third trajectory's only segment starts at 10 keV out of 10, so the ratio is 1.0.
  expectColour(scene.segments[2].colour, energyToColour(1.0));
}

TEST(TrajectoryScene, ZeroStartingEnergyGivesTheRampsStart) {
  Kept kept;
  kept.add(0, 1, {0, 0, 0});
  // A negative first energy also gives the ramp's start, just as a zero one does.
  kept.add(0, 1, {-1, 2});
  for (const TrajectorySegment& s : buildTrajectoryScene(kept.list, 200, displayOptions(TrajectoryByEnergy)).segments)
    expectColour(s.colour, energyToColour(0.0));
}

TEST(SampleTriangleColour, ByModeAndBySideBRegion) {
  quivex_sample sample;
  const auto addRegion = [&](int id, double red) {
    auto* region = new Region_Info;
    region->regionId = id;
    region->color[0] = red;
    // Regions are keyed by their id; ids 3 and 4 stand for the triangle's A and B sides.
    sample.regions[id] = ClonePtr<Region_Info>(region);
  };
  addRegion(3, 0.25);
  addRegion(4, 0.75);
  CTriangle triangle;
  triangle.regionIdA = 3;
  triangle.regionIdB = 4;
  expectColour(*sampleTriangleColour(triangle, sample, SampleGray), {0.7, 0.7, 0.7});
  // By region, the colour comes from side B's region (red 0.75), not side A's (0.25).
  expectColour(*sampleTriangleColour(triangle, sample, SampleByRegion), {0.75, 0, 0});
  expectColour(*sampleTriangleColour(triangle, sample, SampleWireFrame), {0, 0, 0});
  // Invisible gives no colour at all.
  EXPECT_FALSE(sampleTriangleColour(triangle, sample, SampleInvisible));
  triangle.regionIdB = 9;
  // A side-B id with no region falls back to the grey of 0.7.
  expectColour(*sampleTriangleColour(triangle, sample, SampleByRegion), {0.7, 0.7, 0.7});
}

// The substrate drawn as a solid lies where the turned sample's surface lies: its top
// corners are the corners of the substrate's triangles, whatever the angles.
TEST(SubstrateBox, TopCornersAreTheTurnedSubstratesCorners) {
  // Huge angles and a rotation past a full turn must still place the box on the turned substrate.
  for (const auto& [tilt, rotation] : {std::pair(30.0, 40.0), {1e18, 0.0}, {0.0, 1e18}, {-1e18, 390.0}}) {
    SCOPED_TRACE(testing::Message() << "tilt " << tilt << " rotation " << rotation);
    quivex_sample sample;
    sample.hasSubstrate = 1;
    ASSERT_EQ(sample.applyTiltAndRotation(tilt, rotation).code, ErrorNone);
    std::vector<const CTriangle*> triangles;
    sample.tree->getTrianglesForDisplay(triangles);
    const auto box = substrateBox(sample);
    ASSERT_TRUE(box);
    for (int k = 0; k < 4; ++k) {
      const Vector3 corner((*box)[k][0], (*box)[k][1], (*box)[k][2]);
      double nearest = HUGE_VAL;
      for (const CTriangle* t : triangles)
        for (const Vector3& v : {t->p0, t->p1, t->p2}) nearest = std::min(nearest, length(v - corner));
      // The tolerance scales with the substrate's size, so large samples are not held to an
      // absolute bound.
      EXPECT_LT(nearest, 1e-6 * sample.substrate.scale.x) << "corner " << k;
    }
  }
}

TEST(Labels, FormatsAreCutAtTheBufferAndTicksSpanTheScale) {
  // "%.f" rounds 12.4 to 12, and the text after it is copied as it stands.
  EXPECT_EQ(formatLabel("%.fx nm", 12.4), "12x nm");
  const std::string huge = formatLabel("%.fx nm", 1e300);
  // 1e300 prints as 301 digits plus the suffix, cut to 255 characters, so only its leading "100…"
  // survives.
  EXPECT_EQ(huge.size(), 255u);
  EXPECT_EQ(huge.substr(0, 3), "100");

  const double centre[3] = {10, 0, 0};
  const std::vector<AxisTick> ticks = axisTicks(centre, 400, 0.25);  // d = 100
  // The labels run from -40 to 60, 50 either side of the centre's x of 10.
  ASSERT_EQ(ticks.size(), 18u);
  EXPECT_EQ(ticks[0].text, "-40x nm");
  EXPECT_DOUBLE_EQ(ticks[0].from[1], 100);
  EXPECT_DOUBLE_EQ(ticks[0].anchor[1], 95);
  EXPECT_DOUBLE_EQ(ticks[0].labelEnd[1], 100);
  EXPECT_DOUBLE_EQ(ticks[3].labelEnd[2], -100);  // y label of the z line stands by its far end
  EXPECT_EQ(ticks[17].text, "60x nm");

  const auto legend = legendLabels(20);
  // Five legend labels from 0 to 20 in steps of 5; only the two ends carry the unit.
  EXPECT_EQ(legend[0].text, "0.00 KeV");
  EXPECT_EQ(legend[1].text, "5.00");
  EXPECT_EQ(legend[4].text, "20.00 KeV");
  EXPECT_EQ(legend[4].y, 6);
  EXPECT_STREQ(applicationName(), "WinQuivex");
  EXPECT_STREQ(applicationVersion(), "3.3.0.4");
}

}  // namespace
