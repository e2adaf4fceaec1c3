// The round objects' preview meshes: at most the preview's share of triangles whatever
// the divisions, on the shape's own surface, and made again only when the object changes.

#include "Dialogs/PreviewMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Geometry/CTriangle.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cone.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/Sphere.h"

namespace {

// Builds one of the four round shapes with the same divisions in both directions, a radius of 30
// and a centre moved off the origin. The surface check below therefore has to measure from the
// translation and not from zero.
std::unique_ptr<SampleObjectSpheric> roundShape(int32_t type, int32_t divisions) {
  std::unique_ptr<SampleObjectSpheric> shape;
  if (type == SampleObjectTypeSphere) shape = std::make_unique<Sphere>();
  if (type == SampleObjectTypeCone) shape = std::make_unique<Cone>();
  if (type == SampleObjectTypeCylindre) shape = std::make_unique<Cylindre>();
  if (type == SampleObjectTypeRoundRec) shape = std::make_unique<RoundRec>();
  shape->divisionsTheta = shape->divisionsPhi = divisions;
  shape->radius = 30;
  shape->translation = Vector3(5, -7, 11);
  return shape;
}

// A case either keeps the shape's own planned count or is coarsened. A coarsened mesh must fit the
// per-object share and still keep more than a third of it.
TEST(PreviewMeshes, AShapeFinerThanThePreviewIsDrawnWithFewerDivisionsOnItsOwnSurface) {
  struct Case {
    int32_t type;
    int32_t divisions;
    bool coarsened;
  };
  // The largest divisions each shape takes, and an ordinary one.
  const Case cases[] = {
      {SampleObjectTypeSphere, 1100, true},      {SampleObjectTypeSphere, 40, false},
      {SampleObjectTypeCone, 10000000, true},    {SampleObjectTypeCylindre, 5000000, true},
      {SampleObjectTypeRoundRec, 1110, true},    {SampleObjectTypeRoundRec, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.divisions);
    const std::unique_ptr<SampleObjectSpheric> shape = roundShape(c.type, c.divisions);
    // A positive planned count shows the divisions are ones the shape plans triangles for, so the
    // comparisons below are not passed by an empty plan.
    ASSERT_GT(shape->plannedTriangleCount(), 0u) << "a shape a run takes";
    const std::vector<CTriangle> triangles = previewTriangles(*shape, kPreviewTrianglesPerObject);
    if (!c.coarsened) {
      // A shape already within the share is drawn with exactly its own planned triangles, none
      // added or dropped.
      EXPECT_EQ(triangles.size(), shape->plannedTriangleCount());
      continue;
    }
    EXPECT_LE(triangles.size(), kPreviewTrianglesPerObject);
    // The lower bound stops the coarsening from cutting far below what the share allows.
    EXPECT_GT(triangles.size(), kPreviewTrianglesPerObject / 3) << "no coarser than it must be";
    // Only the sphere puts every corner at one distance from its centre, so the surface check is
    // skipped for the other shapes.
    if (c.type != SampleObjectTypeSphere) continue;
    // nearest starts far above the radius of 30 so that the first corner replaces it.
    double farthest = 0, nearest = 1e9;
    for (const CTriangle& t : triangles)
      for (const Vector3* p : {&t.p0, &t.p1, &t.p2}) {
        farthest = std::max(farthest, length(*p - shape->translation));
        nearest = std::min(nearest, length(*p - shape->translation));
      }
    // With both the farthest and the nearest corner within 1e-9 of the radius 30, every corner
    // lies on the sphere even at the lowered divisions.
    EXPECT_NEAR(farthest, 30, 1e-9);
    EXPECT_NEAR(nearest, 30, 1e-9);
  }
  // Nothing to lower on the other shapes.
  Box box;
  // A box gives its 12 triangles even with a share of 1, so shapes without divisions are never cut
  // below their own mesh.
  EXPECT_EQ(previewTriangles(box, 1).size(), 12u);
}

// builds() counts the meshes made. Trace: sphere at 1000 makes 1, and the repeat reuses it. other
// makes 2. The radius change makes 3, and the repeat reuses it. Share 50 makes 4. The first sweep
// keeps the sphere, since asking again makes nothing. The second sweep drops other, and asking for
// it again makes 5.
TEST(PreviewMeshes, AMeshIsMadeOncePerChangeOfItsObject) {
  PreviewMeshes meshes;
  Sphere sphere, other;
  EXPECT_EQ(meshes.of(sphere, 1000).triangleCount(), sphere.plannedTriangleCount());
  const PreviewMesh& mesh = meshes.of(sphere, 1000);
  // Nine values per triangle: three corners of three coordinates. The normals hold one value per
  // corner coordinate, so their sizes match.
  EXPECT_EQ(mesh.corners.size(), 9 * mesh.triangleCount());
  EXPECT_EQ(mesh.normals.size(), mesh.corners.size());
  meshes.of(other, 1000);
  EXPECT_EQ(meshes.builds(), 2u);
  sphere.radius = 9;
  meshes.of(sphere, 1000);
  meshes.of(sphere, 1000);
  EXPECT_EQ(meshes.builds(), 3u) << "the radius changed";
  meshes.of(sphere, 50);
  EXPECT_EQ(meshes.builds(), 4u) << "the share changed";
  meshes.sweep();
  meshes.of(sphere, 50);
  meshes.sweep();  // other was not asked for: dropped
  meshes.of(other, 1000);
  EXPECT_EQ(meshes.builds(), 5u);
}

TEST(PreviewMeshes, TheObjectsShareTheTrianglesOfAllWithALeastEach) {
  // With no objects or only a few, each still gets the per-object cap and never more. Ten objects
  // split the whole total evenly. A very large count still gives each 2000, the least any one
  // object is given.
  EXPECT_EQ(previewTriangleShare(0), kPreviewTrianglesPerObject);
  EXPECT_EQ(previewTriangleShare(2), kPreviewTrianglesPerObject);
  EXPECT_EQ(previewTriangleShare(10), kPreviewTrianglesInAll / 10);
  EXPECT_EQ(previewTriangleShare(100000), 2000u);
}

}  // namespace
