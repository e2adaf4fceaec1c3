// The tools that merge objects with the substrate, cut them out of it or insert them:
// the shapes they build are closed up to the surface, hold the analytic volumes and
// face the way the object faced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Dialogs/MeshMergeTools.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Sphere.h"

namespace {

// The box [-a/2, a/2]^2 x [zTop, zTop + height] (z grows into the sample).
int32_t addBox(quivex_sample& sample, double a, double zTop, double height, const std::string& name = "Block") {
  auto* box = new Box();
  box->scale = Vector3(a, a, height);
  box->translation = Vector3(0.0, 0.0, zTop + height / 2.0);
  box->regionName = "Gold";
  box->color = Vector3(0.1, 0.2, 0.3);
  const int32_t id = sample.addObject(box);
  box->name = name;
  return id;
}

const MeshObject& meshNamed(const quivex_sample& sample, const std::string& name) {
  for (const auto& entry : sample.objects)
    if (entry.second->name == name) return dynamic_cast<const MeshObject&>(*entry.second);
  throw std::runtime_error("no mesh named " + name);
}

// Volume enclosed by the triangles and the plane z = 0, positive when the normals
// point inwards as the object's do. The plane adds nothing to the flux of (0, 0, z),
// so a surface left open only at z = 0 needs no cap.
double insideVolume(const std::vector<CTriangle>& triangles) {
  double flux = 0.0;
  for (const CTriangle& t : triangles)
    flux += (t.p0.z + t.p1.z + t.p2.z) / 3.0 * cross(t.p1 - t.p0, t.p2 - t.p0).z / 2.0;
  return -flux;
}

// Directed edges by welded vertex index; the edges no triangle walks the other way.
struct EdgeCheck {
  std::vector<Vector3> vertices;
  std::vector<std::pair<Vector3, Vector3>> open;  // edges without a reverse partner
  int overused = 0;                               // directed edges walked twice
};

EdgeCheck checkEdges(const std::vector<CTriangle>& triangles) {
  EdgeCheck check;
  // Round shapes compute a shared vertex by separate trigonometry, a little apart.
  const auto weld = [&check](const Vector3& p) {
    for (size_t i = 0; i < check.vertices.size(); ++i)
      if (length(check.vertices[i] - p) < 1e-7) return i;
    check.vertices.push_back(p);
    return check.vertices.size() - 1;
  };
  std::map<std::pair<size_t, size_t>, int> directed;
  for (const CTriangle& t : triangles) {
    if (t.hasZeroArea()) continue;
    const size_t v[3] = {weld(t.p0), weld(t.p1), weld(t.p2)};
    for (int i = 0; i < 3; ++i) ++directed[{v[i], v[(i + 1) % 3]}];
  }
  for (const auto& entry : directed) {
    if (entry.second > 1) ++check.overused;
    const auto reverse = directed.find({entry.first.second, entry.first.first});
    if (reverse == directed.end())
      check.open.push_back({check.vertices[entry.first.first], check.vertices[entry.first.second]});
  }
  return check;
}

// Closed and consistently turned, except along the surface z = 0 where the
// substrate takes over.
void expectClosedUpToTheSurface(const std::vector<CTriangle>& triangles, const std::string& what) {
  const EdgeCheck check = checkEdges(triangles);
  EXPECT_EQ(check.overused, 0) << what;
  EXPECT_FALSE(check.open.empty()) << what;
  for (const auto& edge : check.open) {
    EXPECT_NEAR(edge.first.z, 0.0, 1e-9) << what;
    EXPECT_NEAR(edge.second.z, 0.0, 1e-9) << what;
  }
}

// The ideal fused box: the straight part, then the quarter-circle fillet whose cross
// sections are the box's square outline pushed out by rho = r u (merge) or pulled in
// (cut). The contour has the box's corners, moved diagonally by |rho|, and one point
// per side where the side's diagonal crosses the plane, moved straight by |rho|:
// a square of side a + sqrt(2) rho with a triangle on each side.
double fusedBoxVolume(double a, double height, double r, bool cavity) {
  const auto section = [&](double rho) {
    const double side = a + std::sqrt(2.0) * rho;
    return side * side + 2.0 * side * rho * (1.0 - 1.0 / std::sqrt(2.0));
  };
  const int steps = 200000;
  double fillet = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double t = (i + 0.5) / steps;
    const double u = 1.0 - std::sqrt(1.0 - t * t);
    fillet += section(cavity ? -r * u : r * u) * r / steps;
  }
  return a * a * (height - r) + fillet;
}

TEST(MeshMergeTools, MergedAndCutBoxesAreClosedAndHoldTheAnalyticVolume) {
  struct Case {
    const char* what;
    bool cavity;
    double zTop;  // the box stands above the surface for a merge, lies below for a cut
  };
  const double a = 10.0, height = 10.0, r = 2.0;
  const unsigned divisions = 64;
  for (const Case& c : {Case{"merge", false, -10.0}, Case{"cut", true, 0.0}}) {
    quivex_sample sample;
    const int32_t id = addBox(sample, a, c.zTop, height);
    const SampleObject* box = sample.getObject(id);
    const quivex_error error = c.cavity ? cutObjectOutOfSubstrate(sample, box, divisions, r)
                                        : mergeObjectWithSubstrate(sample, box, divisions, r);
    ASSERT_EQ(error.code, ErrorNone) << c.what;
    ASSERT_EQ(sample.objects.size(), 1u) << c.what;
    const MeshObject& mesh = meshNamed(sample, "Block");
    EXPECT_EQ(mesh.regionName, "Substrate") << c.what;
    EXPECT_EQ(mesh.color, Vector3(0.1, 0.2, 0.3)) << c.what;
    EXPECT_EQ(mesh.scale, Vector3(1, 1, 1)) << c.what;
    EXPECT_EQ(mesh.translation, Vector3()) << c.what;

    expectClosedUpToTheSurface(mesh.triangles, c.what);
    const double expected = fusedBoxVolume(a, height, r, c.cavity);
    // The cavity faces the other way round.
    const double volume = c.cavity ? -insideVolume(mesh.triangles) : insideVolume(mesh.triangles);
    EXPECT_NEAR(volume, expected, 2e-4 * expected) << c.what;

    // The moved contour lies on the surface and outlines the foot of the fillet.
    ASSERT_EQ(sample.substrate.polygons.size(), 1u) << c.what;
    const SubstratePolygon& outline = sample.substrate.polygons[0];
    EXPECT_EQ(outline.size(), 8u) << c.what;
    // Corners moved diagonally by r, side points straight out (or in) by r.
    const double rho = c.cavity ? -r : r;
    int corners = 0, sides = 0;
    for (const PolygonPoint& point : outline) {
      EXPECT_NEAR(point[0].z, 0.0, 1e-12) << c.what;
      const double x = std::fabs(point[0].x), y = std::fabs(point[0].y);
      if (std::fabs(x - y) < 1e-9 && std::fabs(x - (a / 2.0 + rho / std::sqrt(2.0))) < 1e-9) ++corners;
      if (std::fabs(std::max(x, y) - (a / 2.0 + rho)) < 1e-9) ++sides;
    }
    EXPECT_EQ(corners, 4) << c.what;
    EXPECT_EQ(sides, 4) << c.what;
  }
}

// Round shapes cut their triangles at every slant and through vertices: each tool
// must still leave a surface closed up to z = 0 and turned as the object was.
TEST(MeshMergeTools, RoundShapesStayClosedAndTurned) {
  enum Tool { Merge, Cut, Insert };
  struct Case {
    const char* what;
    Tool tool;
    double centreZ;
  };
  for (const Case& c : {Case{"merged sphere", Merge, -3.0}, Case{"cut sphere", Cut, 3.0},
                        Case{"inserted sphere", Insert, 1.5}, Case{"inserted cylinder", Insert, 0.0}}) {
    quivex_sample sample;
    SampleObject* shape = nullptr;
    if (std::string(c.what).find("cylinder") != std::string::npos) {
      auto* cylinder = new Cylindre();
      cylinder->scale = Vector3(3.0, 3.0, 6.0);
      shape = cylinder;
    } else {
      auto* sphere = new Sphere();
      sphere->divisionsTheta = 12;
      sphere->divisionsPhi = 12;
      shape = sphere;
    }
    shape->translation = Vector3(0.3, -0.2, c.centreZ);
    sample.addObject(shape);
    std::vector<CTriangle> original;
    shape->GenerateTriangles(original, nullptr, nullptr);
    ASSERT_TRUE(checkEdges(original).open.empty()) << c.what << ": the shape itself is not closed";
    const double volume = insideVolume(original);
    quivex_error error;
    if (c.tool == Merge) error = mergeObjectWithSubstrate(sample, shape, 8, 1.0);
    if (c.tool == Cut) error = cutObjectOutOfSubstrate(sample, shape, 8, 1.0);
    if (c.tool == Insert) error = insertObjectInSubstrate(sample, shape);
    ASSERT_EQ(error.code, ErrorNone) << c.what;
    double parts = 0.0;
    for (const auto& entry : sample.objects) {
      const auto& mesh = dynamic_cast<const MeshObject&>(*entry.second);
      expectClosedUpToTheSurface(mesh.triangles, c.what + (" " + mesh.name));
      parts += insideVolume(mesh.triangles);
    }
    // Insert keeps the whole volume in its two parts.
    if (c.tool == Insert) {
      EXPECT_NEAR(parts, volume, 1e-9 * volume) << c.what;
    } else {
      EXPECT_GT(c.tool == Cut ? -parts : parts, 0.0) << c.what;
    }
  }
}

TEST(MeshMergeTools, InsertSplitsAStraddlingBoxAtTheSurface) {
  quivex_sample sample;
  const double a = 6.0;
  const int32_t id = addBox(sample, a, -4.0, 10.0);
  addBox(sample, 1.0, 50.0, 1.0, "Other");
  ASSERT_EQ(insertObjectInSubstrate(sample, sample.getObject(id)).code, ErrorNone);
  EXPECT_THROW(meshNamed(sample, "Block"), std::exception);
  ASSERT_EQ(sample.objects.size(), 3u);
  const MeshObject& top = meshNamed(sample, "Block Top");
  const MeshObject& bottom = meshNamed(sample, "Block Bottom");
  EXPECT_EQ(top.regionName, "Gold");
  EXPECT_EQ(bottom.regionName, "Gold/Substrate");
  EXPECT_EQ(top.color, Vector3(0.1, 0.2, 0.3));
  EXPECT_EQ(bottom.color, Vector3(0.1, 0.2, 0.3));
  for (const CTriangle& t : top.triangles) EXPECT_LE(std::max({t.p0.z, t.p1.z, t.p2.z}), 1e-12);
  for (const CTriangle& t : bottom.triangles) EXPECT_GE(std::min({t.p0.z, t.p1.z, t.p2.z}), -1e-12);
  expectClosedUpToTheSurface(top.triangles, "top");
  expectClosedUpToTheSurface(bottom.triangles, "bottom");
  EXPECT_NEAR(insideVolume(top.triangles), a * a * 4.0, 1e-9);
  EXPECT_NEAR(insideVolume(bottom.triangles), a * a * 6.0, 1e-9);

  // Along the cut both parts have the very same edges, walked opposite ways.
  std::set<std::vector<double>> topCut, bottomCut;
  for (const auto& e : checkEdges(top.triangles).open)
    topCut.insert({e.first.x, e.first.y, e.second.x, e.second.y});
  for (const auto& e : checkEdges(bottom.triangles).open)
    bottomCut.insert({e.second.x, e.second.y, e.first.x, e.first.y});
  EXPECT_EQ(topCut, bottomCut);
  // One contour, not moved: it lies on the surface at the box's outline.
  ASSERT_EQ(sample.substrate.polygons.size(), 1u);
  EXPECT_EQ(sample.substrate.polygons[0].size(), 8u);
  for (const PolygonPoint& point : sample.substrate.polygons[0]) EXPECT_NEAR(point[0].z, 0.0, 1e-12);
}

TEST(MeshMergeTools, MergeEdgeCases) {
  // Wholly below the cutting height: every triangle kept, no fillet, an empty contour.
  {
    quivex_sample sample;
    const int32_t id = addBox(sample, 4.0, -20.0, 10.0);
    ASSERT_EQ(mergeObjectWithSubstrate(sample, sample.getObject(id), 8, 2.0).code, ErrorNone);
    EXPECT_EQ(meshNamed(sample, "Block").triangles.size(), 12u);
    ASSERT_EQ(sample.substrate.polygons.size(), 1u);
    EXPECT_TRUE(sample.substrate.polygons[0].empty());
  }
  // No divisions: no fillet, but the contour is still moved by r onto the surface.
  {
    quivex_sample sample;
    const int32_t id = addBox(sample, 4.0, -10.0, 10.0);
    ASSERT_EQ(mergeObjectWithSubstrate(sample, sample.getObject(id), 0, 2.0).code, ErrorNone);
    const MeshObject& mesh = meshNamed(sample, "Block");
    for (const CTriangle& t : mesh.triangles) EXPECT_LE(std::max({t.p0.z, t.p1.z, t.p2.z}), -2.0 + 1e-12);
    ASSERT_EQ(sample.substrate.polygons.size(), 1u);
    for (const PolygonPoint& point : sample.substrate.polygons[0]) {
      EXPECT_NEAR(point[0].z, 0.0, 1e-12);
      // Moved outwards (against the inward normal) by r.
      const double out = std::max(std::fabs(point[0].x), std::fabs(point[0].y));
      EXPECT_TRUE(std::fabs(out - (2.0 + 2.0 / std::sqrt(2.0))) < 1e-9 || std::fabs(out - 4.0) < 1e-9) << out;
    }
  }
  // A face in the cutting plane goes whole; the side triangles with an edge in it are
  // kept whole, not split, and their in-plane edges make the contour.
  {
    quivex_sample sample;
    const int32_t id = addBox(sample, 4.0, -12.0, 10.0);
    std::vector<CTriangle> original;
    sample.getObject(id)->GenerateTriangles(original, nullptr, nullptr);
    ASSERT_EQ(mergeObjectWithSubstrate(sample, sample.getObject(id), 0, 2.0).code, ErrorNone);
    const MeshObject& mesh = meshNamed(sample, "Block");
    ASSERT_EQ(mesh.triangles.size(), 10u);
    for (const CTriangle& t : mesh.triangles) {
      const bool whole = std::any_of(original.begin(), original.end(), [&t](const CTriangle& o) {
        return o.p0 == t.p0 && ((o.p1 == t.p1 && o.p2 == t.p2) || (o.p1 == t.p2 && o.p2 == t.p1));
      });
      EXPECT_TRUE(whole);
    }
    ASSERT_EQ(sample.substrate.polygons.size(), 1u);
    EXPECT_EQ(sample.substrate.polygons[0].size(), 4u);
  }
}

TEST(MeshMergeTools, FilletFollowsTheQuarterCircleAndMovesTheEdgeToItsFoot) {
  SubstrateContour contour(1);
  contour[0].P = Vector3(0.0, 0.0, -2.0);
  contour[0].Q = Vector3(0.0, 5.0, -2.0);
  contour[0].N = contour[0].N1 = contour[0].N2 = Vector3(1.0, 0.0, 0.0);
  std::vector<CTriangle> mesh;
  const double s = -2.0;
  appendFillet(contour, mesh, 8, s);
  ASSERT_EQ(mesh.size(), 16u);
  double lowest = 0.0, highest = -2.0;
  for (const CTriangle& t : mesh)
    for (const Vector3& p : {t.p0, t.p1, t.p2}) {
      const double t01 = (p.z + 2.0) / 2.0;
      EXPECT_NEAR(p.x, s * (1.0 - std::sqrt(1.0 - t01 * t01)), 1e-12);
      lowest = std::min(lowest, p.z);
      highest = std::max(highest, p.z);
    }
  EXPECT_EQ(lowest, -2.0);
  EXPECT_EQ(highest, 0.0);
  EXPECT_EQ(contour[0].P, Vector3(-2.0, 0.0, 0.0));
  EXPECT_EQ(contour[0].Q, Vector3(-2.0, 5.0, 0.0));
}

TEST(MeshMergeTools, Kernels) {
  // addOrientedTriangle turns a triangle against an opposite reference.
  std::vector<CTriangle> kept;
  const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  addOrientedTriangle(kept, a, b, c, Vector3(0, 0, 1));
  addOrientedTriangle(kept, a, b, c, Vector3(0, 0, -1));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].p1, b);
  EXPECT_EQ(kept[0].normal, Vector3(0, 0, 1));
  EXPECT_EQ(kept[1].p1, c);
  EXPECT_EQ(kept[1].p2, b);
  EXPECT_EQ(kept[1].normal, Vector3(0, 0, -1));

  // Closing: the shared point takes the normalised mean; a repeated edge (either way
  // round) goes; an edge merely touching another does not.
  SubstrateContour contour(4);
  contour[0].P = Vector3(0, 0, 0);
  contour[0].Q = Vector3(1, 0, 0);
  contour[0].N = Vector3(0, 1, 0);
  contour[1].P = Vector3(1, 0.000005, 0);
  contour[1].Q = Vector3(1, 1, 0);
  contour[1].N = Vector3(-1, 0, 0);
  contour[2] = contour[0];
  std::swap(contour[2].P, contour[2].Q);
  contour[3].P = Vector3(5, 5, 0);
  contour[3].Q = Vector3(6, 5, 0);
  contour[3].N = Vector3(0, 1, 0);
  closeContour(contour);
  ASSERT_EQ(contour.size(), 3u);
  const double h = 1.0 / std::sqrt(2.0);
  EXPECT_NEAR(contour[0].N2.x, -h, 1e-15);
  EXPECT_NEAR(contour[0].N2.y, h, 1e-15);
  EXPECT_NEAR(contour[1].N1.x, -h, 1e-15);
  EXPECT_EQ(contour[1].N2, Vector3());
  EXPECT_EQ(contour[2].P, Vector3(5, 5, 0));

  // Keep-below drops what lies within 0.00001 under the plane; the flag clear drops
  // what lies within it above.
  struct Drop {
    bool keepBelow;
    double z;
    size_t kept;
  };
  for (const Drop& d : {Drop{true, 0.999995, 0}, Drop{true, 0.99998, 1}, Drop{false, 1.000005, 0},
                        Drop{false, 1.00002, 1}}) {
    const std::vector<CTriangle> flat = {CTriangle(Vector3(0, 0, d.z), Vector3(1, 0, d.z), Vector3(0, 1, d.z))};
    std::vector<CTriangle> out;
    splitTrianglesAtHeight(nullptr, flat, out, d.keepBelow, 1.0, 1000.0);
    EXPECT_EQ(out.size(), d.kept) << d.z;
  }
}

TEST(MeshMergeTools, RefusalsChangeNothing) {
  quivex_sample sample;
  const int32_t id = addBox(sample, 4.0, -10.0, 10.0);
  Box stranger;
  EXPECT_EQ(mergeObjectWithSubstrate(sample, &stranger, 8, 2.0).code, ErrorIndexOutOfRange);
  EXPECT_EQ(insertObjectInSubstrate(sample, &stranger).code, ErrorIndexOutOfRange);
  EXPECT_EQ(cutObjectOutOfSubstrate(sample, sample.getObject(id), kMaxFilletDivisions + 1, 2.0).code,
            ErrorValidityCheckFailed);
  EXPECT_EQ(mergeObjectWithSubstrate(sample, sample.getObject(id), 8, std::nan("")).code, ErrorValidityCheckFailed);
  EXPECT_EQ(sample.objects.size(), 1u);
  EXPECT_EQ(sample.getObject(id)->name, "Block");
  EXPECT_TRUE(sample.substrate.polygons.empty());
}

TEST(MeshMergeTools, MergeOptionsRefuseUnusableValues) {
  const MergeRadiusValues defaults;
  EXPECT_EQ(defaults.radius, 2.0);
  EXPECT_EQ(defaults.divisions, 8u);
  struct Case {
    double radius;
    unsigned divisions;
    bool accepted;
  };
  for (const Case& c : {Case{2.0, 8, true}, Case{0.5, 0, true}, Case{2.0, 1000, true}, Case{2.0, 1001, false},
                        Case{2.0, 4000000000u, false}, Case{std::nan(""), 8, false}, Case{HUGE_VAL, 8, false}}) {
    const std::string message = checkMergeRadiusValues(MergeRadiusValues{c.radius, c.divisions});
    EXPECT_EQ(message.empty(), c.accepted) << c.radius << " " << c.divisions << ": " << message;
  }
}

// The substrate's surface, triangulated around the contour, and the merged mesh make
// one closed, consistently turned surface: open only at the substrate's rim. (A box
// cut out leaves a dented outline, which the substrate's triangulation of outlines
// does not follow exactly; that is the substrate's matter, not the tool's.)
TEST(MeshMergeTools, SubstrateAndMergedMeshCloseEachOther) {
  quivex_sample sample;
  sample.hasSubstrate = 1;
  const int32_t id = addBox(sample, 10.0, -10.0, 10.0);
  ASSERT_EQ(mergeObjectWithSubstrate(sample, sample.getObject(id), 8, 2.0).code, ErrorNone);
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  std::vector<CTriangle*> stored;
  sample.tree->getTriangles(stored);
  std::vector<CTriangle> all;
  for (const CTriangle* t : stored) all.push_back(*t);
  ASSERT_GT(all.size(), meshNamed(sample, "Block").triangles.size());
  const EdgeCheck check = checkEdges(all);
  EXPECT_EQ(check.overused, 0);
  EXPECT_EQ(check.open.size(), 4u);
  const double rim = sample.substrate.scale.x / 2.0;
  for (const auto& e : check.open) EXPECT_NEAR(std::max(std::fabs(e.first.x), std::fabs(e.first.y)), rim, 1e-9);
}

}  // namespace
