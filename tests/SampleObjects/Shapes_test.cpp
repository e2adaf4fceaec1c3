// Triangulation, placement and records of the concrete shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include "SampleObjects/Region_Info.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cone.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Plane.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"
#include "Base/StreamUtils.h"
#include "support/CapturedLog.h"

namespace {

using Factory = std::function<SampleObject*()>;

// Returns a factory that builds a new T on each call and applies setup when one is given, so each
// case gets its own object. The caller owns the pointer and holds it in a unique_ptr.
template <typename T>
Factory make(std::function<void(T&)> setup = nullptr) {
  return [setup]() {
    T* object = new T();
    if (setup) setup(*object);
    return object;
  };
}

// Fills an empty list with no region on either side, so the result is exactly the object's own
// triangles.
std::vector<CTriangle> triangulate(const SampleObject& object) {
  std::vector<CTriangle> list;
  object.GenerateTriangles(list, nullptr, nullptr);
  return list;
}

constexpr size_t kBaseRecordBytes = 142;  // marker, version, "Empty", "Undefined", four vectors

TEST(Shapes, TriangleCountsAndTheirLogEntries) {
  // Zero or negative theta divisions give no triangles but still log a count of 0 at level 3,
  // unlike the unusable values below, which log at level 1. A cone with 3 divisions gives 6
  // triangles and a cylinder with 5 gives 20, so two and four triangles per theta division.
  const struct {
    const char* label;
    Factory factory;
    size_t count;
    const char* logText;
  } cases[] = {
      {"plane", make<Plane>(), 2, "Number of triangles for shape (plane) Empty : 2"},
      {"box", make<Box>(), 12, "Number of triangles for shape (box) Empty : 12"},
      {"sphere", make<Sphere>(), 224, "Number of triangles for shape (sphere) Empty : 224"},
      {"sphere 1x3", make<Sphere>([](Sphere& s) {
         s.divisionsTheta = 1;
         s.divisionsPhi = 3;
       }),
       40, "(sphere) Empty : 40"},
      {"sphere theta 0", make<Sphere>([](Sphere& s) { s.divisionsTheta = 0; }), 0, "(sphere) Empty : 0"},
      {"cone", make<Cone>(), 24, "Number of triangles for shape (cone) Empty : 24"},
      {"cone theta 0", make<Cone>([](Cone& c) { c.divisionsTheta = 0; }), 0, "(cone) Empty : 0"},
      {"cylinder", make<Cylindre>(), 48, "Number of triangles for shape (cylindre) Empty : 48"},
      {"cylinder theta -3", make<Cylindre>([](Cylindre& c) { c.divisionsTheta = -3; }), 0, "(cylindre) Empty : 0"},
      {"rounded box", make<RoundRec>(), 452, "Number of triangles for shape (rounded box) Empty : 452"},
      {"rounded box 1x2", make<RoundRec>([](RoundRec& r) {
         r.divisionsTheta = 1;
         r.divisionsPhi = 2;
       }),
       140, "(rounded box) Empty : 140"},
      {"pyramid", make<TruncatedPyramid>(), 12, "Number of triangles for shape (truncated pyramid) Empty : 12"},
      {"sphere 7x5", make<Sphere>([](Sphere& s) {
         s.divisionsTheta = 7;
         s.divisionsPhi = 5;
       }),
       504, "(sphere) Empty : 504"},
      {"cone 3", make<Cone>([](Cone& c) { c.divisionsTheta = 3; }), 6, "(cone) Empty : 6"},
      {"cylinder 5", make<Cylindre>([](Cylindre& c) { c.divisionsTheta = 5; }), 20, "(cylindre) Empty : 20"},
      {"rounded box 3x4", make<RoundRec>([](RoundRec& r) {
         r.divisionsTheta = 3;
         r.divisionsPhi = 4;
       }),
       380, "(rounded box) Empty : 380"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedLog log;
    std::unique_ptr<SampleObject> object(c.factory());
    // Known before any triangle is made: the sample judges its memory by it.
    EXPECT_EQ(object->plannedTriangleCount(), c.count);
    std::vector<CTriangle> list(1);  // what the list held before is kept
    object->GenerateTriangles(list, nullptr, nullptr);
    // GenerateTriangles appends, so the list grows by exactly the planned count.
    EXPECT_EQ(list.size(), c.count + 1);
    // Each generation logs one level-3 entry naming the shape kind and the default name Empty.
    EXPECT_EQ(log.find(3, c.logText).size(), 1u);
  }
  MeshObject mesh;
  // A mesh plans and returns exactly the triangles it stores.
  mesh.triangles.assign(3, CTriangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
  EXPECT_EQ(mesh.plannedTriangleCount(), 3u);
  EXPECT_EQ(triangulate(mesh).size(), 3u);
}

TEST(Shapes, ClosedShapesHaveInwardNormalsOverSizesAndRotations) {
  const struct {
    const char* label;
    Factory factory;
  } shapes[] = {
      {"box", make<Box>()},
      {"sphere", make<Sphere>()},
      {"fine sphere", make<Sphere>([](Sphere& s) {
         s.divisionsTheta = 7;
         s.divisionsPhi = 5;
         s.radius = 3;
       })},
      {"cone", make<Cone>()},
      {"cylinder", make<Cylindre>()},
      {"rounded box", make<RoundRec>()},
      {"stretched rounded box", make<RoundRec>([](RoundRec& r) {
         r.stretch = {10, 6, 2};
         r.radius = 2;
         r.divisionsTheta = 3;
         r.divisionsPhi = 5;
       })},
      {"pyramid", make<TruncatedPyramid>()},
      {"overhanging pyramid", make<TruncatedPyramid>([](TruncatedPyramid& p) {
         p.lengthX = 10;
         p.lengthY = 8;
         p.lengthZ = 6;
         p.angleA = 60;
         p.angleB = 80;
         p.angleC = 45;
         p.angleD = 100;
       })},
  };
  // The placements mix unequal scales, negative angles, angles past a full turn, and offsets. Each
  // placement scale multiplies the shape's own scale, so a Box still starts from 10 per axis.
  const struct {
    Vector3 scale, rotation, translation;
  } placements[] = {
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
      {{2, 0.5, 3}, {30, 45, 60}, {10, -20, 5}},
      {{0.1, 7, 1}, {-120, 10, 200}, {0, 0, -50}},
      {{5, 5, 5}, {90, 90, 90}, {1, 2, 3}},
  };
  for (const auto& shape : shapes) {
    for (const auto& placement : placements) {
      std::unique_ptr<SampleObject> object(shape.factory());
      object->scale = Vector3(object->scale.x * placement.scale.x, object->scale.y * placement.scale.y,
                              object->scale.z * placement.scale.z);
      object->rotation = placement.rotation;
      object->translation = placement.translation;
      const std::vector<CTriangle> list = triangulate(*object);
      // ASSERT stops this shape before the centre computation would divide by a zero triangle
      // count.
      ASSERT_FALSE(list.empty()) << shape.label;
      // The centre is the mean of the vertices, each counted once per triangle. A normal points
      // inward when its dot product with the offset from the centre to the triangle is negative.
      Vector3 centre;
      for (const CTriangle& t : list) centre += t.p0 + t.p1 + t.p2;
      centre = centre * (1.0 / (3.0 * list.size()));
      int inward = 0;
      for (const CTriangle& t : list) {
        // Triangles with a zero normal are skipped, but at least one triangle must be checked so
        // the test cannot pass without checking anything.
        if (t.normal == Vector3()) continue;
        EXPECT_LT(dot(t.p0 - centre, t.normal), 0.0)
            << shape.label << " rotation " << placement.rotation.x << " triangle " << (&t - list.data());
        ++inward;
      }
      EXPECT_GT(inward, 0) << shape.label;
    }
  }
}

TEST(Shapes, DefaultPlaneAndBoxGeometry) {
  // The default plane is a 100 by 100 square at z 10 facing +z, and the default box spans ±5 on
  // every axis.
  const std::vector<CTriangle> plane = triangulate(Plane());
  for (const CTriangle& t : plane) {
    EXPECT_EQ(t.normal, Vector3(0, 0, 1));
    for (const Vector3& v : {t.p0, t.p1, t.p2}) {
      EXPECT_EQ(v.z, 10.0);
      EXPECT_EQ(std::fabs(v.x), 50.0);
      EXPECT_EQ(std::fabs(v.y), 50.0);
    }
  }
  for (const CTriangle& t : triangulate(Box()))
    for (const Vector3& v : {t.p0, t.p1, t.p2})
      for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(std::fabs(v[axis]), 5.0);
}

TEST(Shapes, RegionsGoOnSideAInsideAndSideBOutside) {
  Region_Info inside, outside;
  inside.regionId = 3;
  outside.regionId = 4;
  std::vector<CTriangle> list;
  // Side A takes the first region argument and side B the second, and each triangle stores both
  // the pointer and the id.
  Box().GenerateTriangles(list, &inside, &outside);
  ASSERT_EQ(list.size(), 12u);
  for (const CTriangle& t : list) {
    EXPECT_EQ(t.regionA, &inside);
    EXPECT_EQ(t.regionIdA, 3);
    EXPECT_EQ(t.regionB, &outside);
    EXPECT_EQ(t.regionIdB, 4);
  }
  list.clear();
  // A null region leaves a null pointer and id 0 on that side.
  Box().GenerateTriangles(list, &inside, nullptr);
  EXPECT_EQ(list[0].regionB, nullptr);
  EXPECT_EQ(list[0].regionIdB, 0);
}

TEST(Shapes, PlacementOverAndUnderTheSubstrate) {
  // Placing over moves the highest point to z 0, and placing under moves the lowest point there.
  // The box scaled to height 6 spans ±3, so over gives -3 and under gives 3. The pyramid spans z 0
  // to -10, so over leaves it at 0 and under lifts it by 10.
  const struct {
    const char* label;
    Factory factory;
    bool over;
    double expectedZ;
  } cases[] = {
      {"box over", make<Box>([](Box& b) {
         b.scale = {2, 4, 6};
       }),
       true, -3},
      {"box under", make<Box>([](Box& b) {
         b.scale = {2, 4, 6};
       }),
       false, 3},
      {"sphere under", make<Sphere>([](Sphere& s) {
         s.scale = {1, 1, 2};
       }),
       false, 10},
      {"cone over", make<Cone>(), true, 0},
      {"cone under", make<Cone>(), false, 10},
      {"cylinder over", make<Cylindre>(), true, -5},
      {"rounded box under", make<RoundRec>(), false, 5},
      {"pyramid over", make<TruncatedPyramid>(), true, 0},
      {"pyramid under", make<TruncatedPyramid>(), false, 10},
      {"plane under", make<Plane>(), false, 0},
      // Nothing to measure: the object stays where it is.
      {"empty mesh", make<MeshObject>([](MeshObject& m) {
         m.translation = {0, 0, 7};
       }),
       true, 7},
      {"cone without divisions", make<Cone>([](Cone& c) { c.divisionsTheta = 0; }), false, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<SampleObject> object(c.factory());
    if (c.over)
      object->placeOverSubstrate();
    else
      object->placeUnderSubstrate();
    EXPECT_NEAR(object->translation.z, c.expectedZ, 1e-9) << c.label;
  }
}

TEST(Shapes, RotatedPlanePlacedUnderHasItsLowestCornerOnTheSurface) {
  Plane plane;
  plane.rotation = {30, 0, 0};
  // Placement measures the turned corners, not the flat square, so after a 30-degree turn about x
  // the lowest corner must land on z 0.
  plane.placeUnderSubstrate();
  double lowest = 1e300;
  for (const CTriangle& t : triangulate(plane))
    for (const Vector3& v : {t.p0, t.p1, t.p2}) lowest = std::min(lowest, v.z);
  EXPECT_NEAR(lowest, 0.0, 1e-12);
}

TEST(Shapes, UnusableValuesGiveNoTrianglesAndALevelOneEntry) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case spoils one value with NaN, infinity, or a division count the shape cannot use. The
  // shape must then yield no triangles, plan none, log one level-1 entry naming the field, report
  // that field from findUnusableField and refuse to move.
  const struct {
    const char* label;
    Factory factory;
    const char* field;
  } cases[] = {
      {"sphere phi 0", make<Sphere>([](Sphere& s) { s.divisionsPhi = 0; }), "divisionsPhi"},
      {"sphere infinite radius", make<Sphere>([=](Sphere& s) { s.radius = inf; }), "radius"},
      {"rounded box phi 1", make<RoundRec>([](RoundRec& r) { r.divisionsPhi = 1; }), "divisionsPhi"},
      {"rounded box theta 0", make<RoundRec>([](RoundRec& r) { r.divisionsTheta = 0; }), "divisionsTheta"},
      {"rounded box stretch", make<RoundRec>([=](RoundRec& r) { r.stretch.y = nan; }), "stretch"},
      {"box scale", make<Box>([=](Box& b) { b.scale.z = nan; }), "scale"},
      {"plane translation", make<Plane>([=](Plane& p) { p.translation.x = -inf; }), "translation"},
      {"cone rotation", make<Cone>([=](Cone& c) { c.rotation.y = nan; }), "rotation"},
      {"pyramid angle", make<TruncatedPyramid>([=](TruncatedPyramid& p) { p.angleC = nan; }), "angleC"},
      {"pyramid length", make<TruncatedPyramid>([=](TruncatedPyramid& p) { p.lengthY = inf; }), "lengthY"},
      {"huge sphere", make<Sphere>([](Sphere& s) {
         // 100000 by 100000 divisions are refused together and reported under "divisions".
         s.divisionsTheta = 100000;
         s.divisionsPhi = 100000;
       }),
       "divisions"},
      {"mesh vertex", make<MeshObject>([=](MeshObject& m) {
         m.triangles.emplace_back(Vector3(0, 0, 0), Vector3(nan, 0, 0), Vector3(0, 1, 0));
       }),
       "triangle vertices"},
  };
  // The contrasts matter here. A rounded box with divisionsPhi 1 is unusable, while 1 by 2 gives
  // 140 triangles. A sphere with divisionsTheta 0 just yields none, while divisionsPhi 0 is
  // unusable.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedLog log;
    std::unique_ptr<SampleObject> object(c.factory());
    const Vector3 before = object->translation;
    EXPECT_TRUE(triangulate(*object).empty());
    EXPECT_EQ(object->plannedTriangleCount(), 0u);
    EXPECT_EQ(log.find(1, c.field).size(), 1u);
    EXPECT_NE(object->findUnusableField().find(c.field), std::string::npos);
    // Placement is checked only from a finite height, so the equality below never compares NaN.
    if (std::isfinite(before.z)) {
      object->placeUnderSubstrate();
      EXPECT_EQ(object->translation.z, before.z);
    }
  }
  // Default shapes report no unusable field, as an empty string.
  EXPECT_EQ(Sphere().findUnusableField(), "");
  EXPECT_EQ(RoundRec().findUnusableField(), "");
}

TEST(Shapes, RoundShapeRecordsStoreTheirOwnFields) {
  Sphere sphere;
  sphere.radius = 2.5;
  sphere.divisionsTheta = 6;
  sphere.divisionsPhi = 3;
  std::ostringstream out;
  sphere.write(out);
  const std::string bytes = out.str();
  // A sphere adds 16 bytes to the base record: its radius as a double, then two 32-bit division
  // counts, phi before theta.
  ASSERT_EQ(bytes.size(), kBaseRecordBytes + 16);
  std::istringstream tail(bytes.substr(kBaseRecordBytes));
  EXPECT_EQ(readDouble(tail), 2.5);
  EXPECT_EQ(readInt32(tail), 3);
  EXPECT_EQ(readInt32(tail), 6);

  // Reading starts at byte 24, after the marker and version, and runs through the base fields into
  // the sphere's own.
  std::istringstream in(bytes.substr(24));
  Sphere back;
  back.read(in, SampleObject::kObjectVersion);
  EXPECT_EQ(back.radius, 2.5);
  EXPECT_EQ(back.divisionsTheta, 6);
  EXPECT_EQ(back.divisionsPhi, 3);

  Cylindre cylinder;
  cylinder.radius = 7;
  cylinder.divisionsTheta = 9;
  std::ostringstream cylinderOut;
  cylinder.write(cylinderOut);
  // A cylinder adds 12 bytes, the radius and one division count, and a Cone reads the same layout.
  EXPECT_EQ(cylinderOut.str().size(), kBaseRecordBytes + 12);
  std::istringstream cylinderIn(cylinderOut.str().substr(24));
  Cone asCone;  // the two share one record layout
  asCone.read(cylinderIn, SampleObject::kObjectVersion);
  EXPECT_EQ(asCone.radius, 7);
  EXPECT_EQ(asCone.divisionsTheta, 9);
}

TEST(Shapes, RoundedBoxRecordKeepsRadiusAndStretchButNotDivisions) {
  RoundRec box;
  box.radius = 2;
  box.stretch = {10, 6, 2};
  box.divisionsTheta = 6;
  box.divisionsPhi = 6;
  std::ostringstream out;
  box.write(out);
  // The 32 extra bytes hold the radius and the three stretch doubles. The divisions are not
  // written, so reading sets both to 4 whatever the source held.
  EXPECT_EQ(out.str().size(), kBaseRecordBytes + 32);
  std::istringstream in(out.str().substr(24));
  RoundRec back;
  back.read(in, SampleObject::kObjectVersion);
  EXPECT_EQ(back.radius, 2);
  EXPECT_EQ(back.stretch, Vector3(10, 6, 2));
  EXPECT_EQ(back.divisionsTheta, 4);
  EXPECT_EQ(back.divisionsPhi, 4);
}

TEST(Shapes, StretchedRoundedBoxFacesLieWhereTheStretchPutsThem) {
  RoundRec box;
  box.stretch = {10, 6, 2};
  box.radius = 2;
  Vector3 extent;
  for (const CTriangle& t : triangulate(box))
    for (const Vector3& v : {t.p0, t.p1, t.p2})
      extent = Vector3(std::max(extent.x, std::fabs(v.x)), std::max(extent.y, std::fabs(v.y)),
                       std::max(extent.z, std::fabs(v.z)));
  // Each half-extent is half the stretch plus the radius: 10/2 + 2 = 7, 6/2 + 2 = 5 and 2/2 + 2 =
  // 3.
  EXPECT_NEAR(extent.x, 7, 1e-12);
  EXPECT_NEAR(extent.y, 5, 1e-12);
  EXPECT_NEAR(extent.z, 3, 1e-12);
}

TEST(Shapes, PyramidCorners) {
  // k is built from this truncated pi, and the 1e-12 tolerance on corners 4 and 6 is tight enough
  // to depend on it.
  const double k = 3.1415926539 / 180.0;
  // Each top edge sits height/tan(angle) inside the half-length: 5 - 10/tan 70° ≈ 5 - 3.64 = 1.36.
  const double inset = 5 - 10 / std::tan(70 * k);
  const auto corners = TruncatedPyramid().computeCorners();
  EXPECT_EQ(corners[0], Vector3(5, 5, 0));
  EXPECT_EQ(corners[2], Vector3(-5, -5, 0));
  EXPECT_NEAR(corners[4].x, inset, 1e-12);
  EXPECT_NEAR(corners[6].x, -inset, 1e-12);
  EXPECT_EQ(corners[4].y, 5);
  EXPECT_EQ(corners[6].y, -5);
  EXPECT_EQ(corners[4].z, -10);
  EXPECT_NEAR(inset, 1.36, 0.01);

  TruncatedPyramid p;
  p.lengthX = 10;
  p.lengthY = 8;
  p.lengthZ = 6;
  p.angleA = 60;
  p.angleB = 80;
  p.angleC = 45;
  p.angleD = 100;
  // The same rule applies with half-lengths 5 and 4 and height 6. xA = -(5 - 6/tan 60°) ≈ -1.54,
  // xC = 5 - 6/tan 45° = -1 and yB = -(4 - 6/tan 80°) ≈ -2.94. yD = 4 - 6/tan 100° ≈ 5.06 lies
  // beyond the base's 4 because tan 100° is negative.
  const auto c = p.computeCorners();
  EXPECT_NEAR(c[6].x, -1.54, 0.005);  // xA
  EXPECT_NEAR(c[4].x, -1.0, 1e-9);    // xC
  EXPECT_NEAR(c[6].y, -2.94, 0.005);  // yB
  EXPECT_NEAR(c[4].y, 5.06, 0.005);   // yD: the +y side overhangs
}

TEST(Shapes, PyramidParameterCheck) {
  const struct {
    double x, y, z, a, b, c, d;
    bool valid;
    const char* message;
  } cases[] = {
      {10, 10, 10, 70, 90, 70, 90, true, "Truncated pyramid parameters are valids"},
      {10, 10, 10, 40, 90, 40, 90, false, "Angle A and/or C are too wide"},
      {10, 10, 10, 90, 20, 90, 90, false, "Angle B and/or D are too wide"},
      {10, 10, -1, 400, 400, 400, 400, false, "X-Y-Z values cannot be negative"},
      {10, 10, 10, 90, -181, 90, 90, false, "A-B-C angles values must be between -180 and 180 degrees"},
      // angleD is not range-checked.
      {10, 10, 10, 90, 90, 90, 500, true, "Truncated pyramid parameters are valids"},
  };
  // checkParameters overwrites the message even on success. The negative-length case with
  // 400-degree angles shows that lengths are checked before angle ranges.
  for (const auto& c : cases) {
    std::string message = "unchanged";
    EXPECT_EQ(TruncatedPyramid::checkParameters(c.x, c.y, c.z, c.a, c.b, c.c, c.d, message), c.valid);
    EXPECT_EQ(message, c.message);
  }
}

TEST(Shapes, PyramidRecordSkipsTheLegacyCornersOfOldVersions) {
  TruncatedPyramid p;
  p.lengthX = 3;
  p.angleD = 95;
  std::ostringstream out;
  p.write(out);
  const std::string bytes = out.str();
  // The pyramid adds 56 bytes, one 8-byte double for each of its three lengths and four angles.
  ASSERT_EQ(bytes.size(), kBaseRecordBytes + 56);
  const std::string base = bytes.substr(24, kBaseRecordBytes - 24);
  const std::string fields = bytes.substr(kBaseRecordBytes);

  std::istringstream current(base + fields);
  TruncatedPyramid a;
  a.read(current, SampleObject::kObjectVersion);
  EXPECT_EQ(a.lengthX, 3);
  EXPECT_EQ(a.angleD, 95);
  EXPECT_EQ(bytesRemaining(current), 0);

  // Records of kUnmarkedObjectVersion hold 192 bytes between the base fields and these values,
  // eight corners of three doubles each (8 × 24). Filling them with 0x7f shows the reader skips
  // them rather than using them.
  std::istringstream legacy(base + std::string(192, '\x7f') + fields);
  TruncatedPyramid b;
  b.read(legacy, SampleObject::kUnmarkedObjectVersion);
  EXPECT_EQ(b.lengthX, 3);
  EXPECT_EQ(b.angleD, 95);
  EXPECT_EQ(bytesRemaining(legacy), 0);
}

TEST(Shapes, MeshFollowsItsPlacementAndRecomputesNormals) {
  MeshObject mesh;
  CTriangle stored(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
  stored.normal = Vector3(1, 0, 0);  // disagrees with the vertices
  mesh.triangles.push_back(stored);
  mesh.translation = {0, 0, 5};
  Region_Info inside;
  inside.regionId = 9;
  CapturedLog log;
  std::vector<CTriangle> list;
  mesh.GenerateTriangles(list, &inside, nullptr);
  ASSERT_EQ(list.size(), 1u);
  // The vertices are moved by the translation, and the normal is rebuilt from the vertex order:
  // (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
  EXPECT_EQ(list[0].p1, Vector3(1, 0, 5));
  EXPECT_EQ(list[0].normal, Vector3(0, 0, 1));
  EXPECT_EQ(list[0].regionA, &inside);
  // Meshes log no triangle count, unlike the built shapes.
  EXPECT_TRUE(log.find(3, "Number of triangles").empty());

  mesh.translation = {0, 0, 0};
  mesh.rotation = {180, 0, 0};
  list.clear();
  mesh.GenerateTriangles(list, nullptr, nullptr);
  // A 180-degree turn about x flips the rebuilt normal to -z.
  EXPECT_NEAR(list[0].normal.z, -1.0, 1e-9);

  mesh.rotation = {0, 0, 0};
  mesh.translation = {0, 0, 2};
  mesh.placeOverSubstrate();
  // The flat triangle at height 2 has its top moved to z 0, so the translation drops back to 0.
  EXPECT_EQ(mesh.translation.z, 0.0);
}

TEST(Shapes, MeshRecordRoundTripsAndReadingAppends) {
  MeshObject mesh;
  for (int i = 0; i < 3; ++i) {
    CTriangle t(Vector3(i, 0, 0), Vector3(i + 1, 0, 0), Vector3(i, 1, 0));
    t.index = 10 + i;
    t.regionIdA = i;
    t.regionIdB = 2 * i;
    mesh.triangles.push_back(t);
  }
  std::ostringstream out;
  mesh.write(out);
  const std::string bytes = out.str();
  // A mesh's name and region name are both MeshObject by default, so its base record is 142 + 20 -
  // 14 = 148 bytes.
  const size_t base = kBaseRecordBytes + std::string("MeshObject").size() * 2 - std::string("EmptyUndefined").size();
  // 340 bytes are a 4-byte triangle count plus three 112-byte triangles.
  ASSERT_EQ(bytes.size(), base + 340);

  MeshObject back;
  std::istringstream in(bytes.substr(24));
  back.read(in, SampleObject::kObjectVersion);
  ASSERT_EQ(back.triangles.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.triangles[i].p2, mesh.triangles[i].p2);
    EXPECT_EQ(back.triangles[i].index, mesh.triangles[i].index);
    EXPECT_EQ(back.triangles[i].regionIdB, mesh.triangles[i].regionIdB);
  }
  // read appends to the triangles already held, so reading the record a second time gives six.
  std::istringstream again(bytes.substr(24));
  back.read(again, SampleObject::kObjectVersion);
  EXPECT_EQ(back.triangles.size(), 6u);

  // A count beyond the bytes left is damage, not an allocation.
  std::string damaged = bytes.substr(24, base - 24);
  // These four bytes take the place of the triangle count that follows the base fields.
  damaged += std::string("\xff\xff\xff\x0f", 4);
  std::istringstream bad(damaged);
  MeshObject target;
  try {
    target.read(bad, SampleObject::kObjectVersion);
    ADD_FAILURE() << "a count beyond the stream was accepted";
  } catch (const quivex_error& e) {
    EXPECT_EQ(e.code, ErrorInvalidStream);
  }
  // The count is refused before anything is appended, so target's triangles stay empty.
  EXPECT_TRUE(target.triangles.empty());
}

TEST(Shapes, GeneratingTwiceAppendsTwoSets) {
  std::vector<CTriangle> list;
  Cone cone;
  cone.GenerateTriangles(list, nullptr, nullptr);
  // Each call appends a full cone of 24 triangles, so two calls give 48.
  cone.GenerateTriangles(list, nullptr, nullptr);
  EXPECT_EQ(list.size(), 48u);
}

}  // namespace
