/*
 * Immediate-mode OpenGL drawing shared by the sample previews: the light, the region triangles
 * from the sample's tree, each object's surfaces, and the dashed root cell. Objects are drawn by
 * their type code, each point mapped through the object's transformPoint. Planes are one unit
 * quad. Boxes and truncated pyramids share an eight-corner box. Round objects come from cached
 * meshes capped at a triangle count. Mesh objects are drawn triangle by triangle.
 */
#include "GL/Dialogs/PreviewDrawing.h"

#include <GL/gl.h>

#include <array>
#include <vector>

#include "Dialogs/PreviewGeometry.h"
#include "Dialogs/PreviewMeshes.h"
#include "GL/Displays/OutlineFont.h"
#include "GL/Displays/SceneDrawing.h"
#include "Geometry/CTriangle.h"
#include "Sample/OctTree.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/SampleObject.h"
#include "SampleObjects/TruncatedPyramid.h"

void setPreviewLighting() {
  const GLfloat ambient[] = {0.3f, 0.3f, 0.3f, 1.0f};
  const GLfloat diffuse[] = {0.9f, 0.9f, 0.9f, 1.0f};
  const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 0.1f};
  // A w of 0 makes the light directional rather than positional.
  const GLfloat position[] = {10.0f, -5.0f, -10.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
}

void drawRegionTriangles(const quivex_sample& sample, int highlightedRegion, const CameraFacing& facing) {
  if (!sample.tree) return;
  std::vector<const CTriangle*> triangles;
  sample.tree->getTrianglesForDisplay(triangles);
  for (const CTriangle* t : triangles) {
    // facing picks which side of the triangle is toward the camera, and shownRegion gives the
    // region seen from that side.
    const Region_Info* region = shownRegion(*t, facing(*t));
    // A side without a region of this sample has nothing to show.
    if (!region || (highlightedRegion != -1 && region->regionId != highlightedRegion)) continue;
    // Alpha is fixed at 0.2; it only shows as translucency when the caller has blending on.
    glColor4d(region->color[0], region->color[1], region->color[2], 0.2);
    glBegin(GL_TRIANGLES);
    emitTriangle(*t);
    glEnd();
  }
}

namespace {

void vertex(const Vector3& p) { glVertex3d(p.x, p.y, p.z); }

// Six faces over the eight corners indexed by (x > 0) + 2 (y > 0) + 4 (z > 0), each
// with its fixed normal pointing into the body.
void drawCornerBox(const std::array<Vector3, 8>& c) {
  struct Face {
    int corners[4];
    double nx, ny, nz;
  };
  // Each quad lists its corners in a fixed winding. For example {4, 5, 7, 6} holds every corner
  // with z > 0, so its inward normal is -z.
  static const Face faces[] = {
      {{4, 5, 7, 6}, 0, 0, -1}, {{0, 2, 3, 1}, 0, 0, 1}, {{2, 6, 7, 3}, 0, -1, 0},
      {{0, 1, 5, 4}, 0, 1, 0},  {{1, 3, 7, 5}, -1, 0, 0}, {{0, 4, 6, 2}, 1, 0, 0},
  };
  glBegin(GL_QUADS);
  for (const Face& f : faces) {
    glNormal3d(f.nx, f.ny, f.nz);
    for (const int i : f.corners) vertex(c[i]);
  }
  glEnd();
}

void drawMesh(const PreviewMesh& mesh) {
  // An empty mesh draws nothing. Otherwise corners and normals are read as three floats per
  // vertex.
  if (mesh.corners.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh.corners.data());
  glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
  // Three vertices per triangle, so 40 triangles draw 120 vertices.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(3 * mesh.triangleCount()));
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void drawObjectSurfaces(const SampleObject& object, bool wireFrame, PreviewMeshes& meshes, uint64_t most) {
  // Every type, including unknown ones, goes back to fill mode at the end.
  glPolygonMode(GL_FRONT_AND_BACK, wireFrame ? GL_LINE : GL_FILL);
  switch (object.type) {
    case SampleObjectTypePlane:
    case SampleObjectTypeSubstrate:
      glBegin(GL_QUADS);
      glNormal3d(0, 0, 1);
      // A plane or substrate is the unit square in the object's local z = 0 plane.
      vertex(object.transformPoint(0.5, 0.5, 0));
      vertex(object.transformPoint(-0.5, 0.5, 0));
      vertex(object.transformPoint(-0.5, -0.5, 0));
      vertex(object.transformPoint(0.5, -0.5, 0));
      glEnd();
      break;
    case SampleObjectTypeBox: {
      std::array<Vector3, 8> corners;
      for (int i = 0; i < 8; ++i)
        corners[i] = object.transformPoint(i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5);
      drawCornerBox(corners);
      break;
    }
    case SampleObjectTypeTruncatedPyramid: {
      const auto* pyramid = dynamic_cast<const TruncatedPyramid*>(&object);
      // An object whose type code says pyramid but which is not a TruncatedPyramid draws nothing.
      if (!pyramid) break;
      // Its corners come base first; sort them into the box's order by their signs.
      std::array<Vector3, 8> corners;
      for (const Vector3& c : pyramid->computeCorners())
        corners[(c.x > 0 ? 1 : 0) + (c.y > 0 ? 2 : 0) + (c.z > 0 ? 4 : 0)] = object.transformPoint(c.x, c.y, c.z);
      drawCornerBox(corners);
      break;
    }
    case SampleObjectTypeSphere:
    case SampleObjectTypeCone:
    case SampleObjectTypeCylindre:
    case SampleObjectTypeRoundRec:
      // most caps the triangles taken from the object's cached mesh.
      drawMesh(meshes.of(object, most));
      break;
    case SampleObjectTypeMesh: {
      const auto* mesh = dynamic_cast<const MeshObject*>(&object);
      if (!mesh) break;
      glBegin(GL_TRIANGLES);
      for (const CTriangle& t : mesh->triangles) {
        glNormal3d(t.normal.x, t.normal.y, t.normal.z);
        vertex(object.transformPoint(t.p0.x, t.p0.y, t.p0.z));
        vertex(object.transformPoint(t.p1.x, t.p1.y, t.p1.z));
        vertex(object.transformPoint(t.p2.x, t.p2.y, t.p2.z));
      }
      glEnd();
      break;
    }
    default:
      break;
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void drawDashedRootCube(const quivex_sample& sample) {
  if (!sample.tree) return;
  glColor3d(0.0, 0.0, 0.0);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0xF000);
  drawWireCube(sample.tree->root().size);
  glDisable(GL_LINE_STIPPLE);
}
