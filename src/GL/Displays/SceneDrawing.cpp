/*
 * Fixed-function OpenGL drawing for the 3-D views: camera matrices, one directional light, the
 * sample's triangles with the substrate box, oct-tree cells, labelled axis ticks and the energy
 * legend. Scene parts draw under the matrices left by applyProjection and applyModelView. The
 * legend and the view note replace the projection through beginLegendProjection, so they come
 * after the scene. Labels are placed from the matrices and viewport current when asked for, then
 * written in window pixels. Several functions switch blending, depth writes, lighting or polygon
 * mode and reset them to fixed values, not to what they found.
 */
#include "GL/Displays/SceneDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Base/Constants.h"
#include "Displays/CameraSteps.h"
#include "Displays/TrajectoryScene.h"
#include "GL/Displays/OutlineFont.h"
#include "Options/OptionsDisplay.h"
#include "Geometry/CTriangle.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"

// The model view is left as the identity, which setUpSceneLight needs before applyModelView
// multiplies the camera onto it.
void applyProjection(const ViewTransform& camera, int width, int height, double depth) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, width, height);
  glLoadMatrixd(cameraProjectionMatrix(camera, width, height, depth).data());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void applyModelView(const ViewTransform& camera) { glMultMatrixd(cameraModelViewMatrix(camera).data()); }

// A w of 0 makes light 0 directional; its direction is taken through the model view current at
// this call, so under the identity it stays fixed relative to the viewer as the scene turns.
void setUpSceneLight(float ambient) {
  const GLfloat ambientColour[] = {ambient, ambient, ambient, 1.0f};
  const GLfloat diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 0.1f};
  const GLfloat position[] = {-35.0f, 1.0f, 25.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambientColour);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
}

// Depth testing is switched off so the legend draws over the scene, and it is not switched back on
// here.
void beginLegendProjection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, width, height);
  glLoadMatrixd(perspectiveMatrix(45.0, viewAspect(width, height), 1.0, 100.0).data());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
}

// The texture is left bound for drawFramedColourBar; an unpack alignment of 1 reads rgb as entries
// × 3 tightly packed floats.
unsigned makeColourScaleTexture(const float* rgb, int entries) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_1D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, entries, 0, GL_RGB, GL_FLOAT, rgb);
  return texture;
}

// The frame is a plain quad in the caller's colour, border larger on each side, with the bar drawn
// over it.
void drawFramedColourBar(double halfWidth, double halfHeight, double border) {
  const double w = halfWidth + border, h = halfHeight + border;
  glDisable(GL_TEXTURE_1D);
  glBegin(GL_QUADS);
  glVertex2d(-w, -h);
  glVertex2d(w, -h);
  glVertex2d(w, h);
  glVertex2d(-w, h);
  glEnd();
  // White leaves the texel colours untinted where the texture modulates the vertex colour.
  glColor3d(1.0, 1.0, 1.0);
  glEnable(GL_TEXTURE_1D);
  glBegin(GL_QUADS);
  // Both bottom corners take coordinate 0 and both top corners 1, so the scale runs upward.
  glTexCoord1d(0.0);
  glVertex2d(-halfWidth, -halfHeight);
  glVertex2d(halfWidth, -halfHeight);
  glTexCoord1d(1.0);
  glVertex2d(halfWidth, halfHeight);
  glVertex2d(-halfWidth, halfHeight);
  glEnd();
  glDisable(GL_TEXTURE_1D);
}

// One normal for the whole facet, so each triangle is lit flat.
void emitTriangle(const CTriangle& t) {
  glNormal3d(t.normal.x, t.normal.y, t.normal.z);
  glVertex3d(t.p0.x, t.p0.y, t.p0.z);
  glVertex3d(t.p1.x, t.p1.y, t.p1.z);
  glVertex3d(t.p2.x, t.p2.y, t.p2.z);
}

// Two square loops at x = -h and x = h give eight edges, and the four lines along x joining their
// corners give the other four.
void drawWireCube(double edge) {
  const double h = edge / 2.0;
  for (const double x : {-h, h}) {
    glBegin(GL_LINE_LOOP);
    glVertex3d(x, -h, -h);
    glVertex3d(x, h, -h);
    glVertex3d(x, h, h);
    glVertex3d(x, -h, h);
    glEnd();
  }
  glBegin(GL_LINES);
  for (const double y : {-h, h})
    for (const double z : {-h, h}) {
      glVertex3d(-h, y, z);
      glVertex3d(h, y, z);
    }
  glEnd();
}

namespace {

// A cell's wire box: its six faces as quads drawn as lines.
void drawWireBox(const Vector3& c, double edge) {
  // Each face fixes one axis at ±h and fills the other two cyclically from the corner list; for
  // example, axis 0 with side h gives the square (h, u, v).
  const double h = edge / 2.0;
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glBegin(GL_QUADS);
  for (int axis = 0; axis < 3; ++axis)
    for (const double side : {-h, h}) {
      const double corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
      for (const auto& uv : corners) {
        double p[3];
        p[axis] = side;
        p[(axis + 1) % 3] = uv[0];
        p[(axis + 2) % 3] = uv[1];
        glVertex3d(c.x + p[0], c.y + p[1], c.z + p[2]);
      }
    }
  glEnd();
  // Polygons go back to filled, not to the mode found on entry.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Every node is boxed, inner nodes as well as leaves; null children are skipped.
void drawOctTreeCells(const OctTreeNode& node) {
  drawWireBox(node.centre, node.size);
  for (const auto& child : node.children)
    if (child) drawOctTreeCells(*child);
}

}  // namespace

void drawOctTreeBoxes(const OctTreeNode& node) {
  // Lighting stays off on return, while blending and depth writes go back to off and on.
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Without depth writes the translucent lines of nested cells do not hide one another.
  glDepthMask(GL_FALSE);
  glColor4d(1.0, 0.0, 0.0, 0.35);
  drawOctTreeCells(node);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

namespace {

// The box's sides and bottom (its top is the surface the triangles draw), lit from
// outside. Only the faces turned towards the viewer: a translucent box would otherwise
// lay its unlit far faces over the near ones.
void drawSubstrateSides(const std::array<Point3, 8>& box) {
  // Each face by its corners, counter-clockwise seen from outside.
  static const int faces[5][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {4, 5, 7, 6}};
  // The saved enable and polygon bits give the caller back its culling and front-face winding.
  glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glBegin(GL_QUADS);
  for (const auto& face : faces) {
    const Point3 &a = box[face[0]], &b = box[face[1]], &c = box[face[2]];
    // (b - a) × (c - a) of corners counter-clockwise from outside points outward, and it is
    // normalised because lighting takes normals as given.
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    glNormal3d(n[0] / length, n[1] / length, n[2] / length);
    for (const int corner : face) glVertex3dv(box[corner].data());
  }
  glEnd();
  glPopAttrib();
}

// The box cut by the plane through centre facing the viewer (normal n, in-plane axes e
// and f): the polygon where the plane meets its edges.
void drawSubstrateSection(const std::array<Point3, 8>& box, const double centre[3], const double n[3],
                          const double e[3], const double f[3]) {
  // Signed distance of a point from the plane, positive on the side n points to.
  auto side = [&](const Point3& p) {
    return (p[0] - centre[0]) * n[0] + (p[1] - centre[1]) * n[1] + (p[2] - centre[2]) * n[2];
  };
  std::vector<Point3> points;
  // Corners differing in one bit are the ends of a box edge, so corner a paired with each bit it
  // lacks visits each of the twelve edges once.
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (a & bit) continue;
      const int b = a | bit;
      const double sa = side(box[a]), sb = side(box[b]);
      // Ends on the same side give no crossing; otherwise it lies at t = sa / (sa - sb) along the
      // edge, e.g. sa = -1, sb = 3 gives t = 0.25.
      if ((sa < 0) == (sb < 0) || sa == sb) continue;
      const double t = sa / (sa - sb);
      points.push_back({box[a][0] + t * (box[b][0] - box[a][0]), box[a][1] + t * (box[b][1] - box[a][1]),
                        box[a][2] + t * (box[b][2] - box[a][2])});
    }
  // Fewer than three crossings span no area, so nothing is drawn.
  if (points.size() < 3) return;
  // The section of a box is convex, so sorting by angle around the centroid, measured in the
  // plane's axes e and f, orders the points around the polygon.
  Point3 middle{0, 0, 0};
  for (const Point3& p : points)
    for (int i = 0; i < 3; ++i) middle[i] += p[i] / points.size();
  auto angle = [&](const Point3& p) {
    const double d[3] = {p[0] - middle[0], p[1] - middle[1], p[2] - middle[2]};
    return std::atan2(d[0] * f[0] + d[1] * f[1] + d[2] * f[2], d[0] * e[0] + d[1] * e[1] + d[2] * e[2]);
  };
  std::sort(points.begin(), points.end(), [&](const Point3& p, const Point3& q) { return angle(p) < angle(q); });
  // One normal, along n, for the whole section.
  glNormal3d(n[0], n[1], n[2]);
  glBegin(GL_POLYGON);
  for (const Point3& p : points) glVertex3dv(p.data());
  glEnd();
}

void drawSubstrate(const quivex_sample& sample, const OptionsDisplay& display, const ViewTransform& camera) {
  // Nothing is drawn unless the sample yields both a box and a colour for the current colouring;
  // the sample opacity becomes the colour's alpha.
  const std::optional<std::array<Point3, 8>> box = substrateBox(sample);
  const std::optional<Rgb> colour = substrateColour(sample, display.sampleColouring);
  if (!box || !colour) return;
  glColor4d(colour->r, colour->g, colour->b, display.sampleOpacity);
  // Any view but projection mode 1 with a nonzero orthographicView draws the outer faces.
  if (camera.projectionMode != 1 || camera.orthographicView == 0) {
    drawSubstrateSides(*box);
    return;
  }
  // A flat side view looks along the box: its section through the pan centre, facing
  // the viewer. The rows of the view's turn are the screen's axes in the scene.
  ViewTransform turn = camera;
  for (double& c : turn.rotationCentre) c = 0.0;
  const Matrix4 view = cameraModelViewMatrix(turn);
  // Only the upper-left 3 × 3 part is read; in OpenGL's column-major layout elements 0, 4, 8 form
  // its first row, the scene direction of the screen's x, and 1, 5, 9 and 2, 6, 10 likewise give y
  // and depth.
  const double e[3] = {view[0], view[4], view[8]}, f[3] = {view[1], view[5], view[9]};
  const double n[3] = {view[2], view[6], view[10]};
  drawSubstrateSection(*box, camera.rotationCentre, n, e, f);
}

}  // namespace

void drawSample(const quivex_sample& sample, const OptionsDisplay& display, const ViewTransform& camera) {
  // A wire frame draws outlines unlit; lighting is not switched back on here.
  const bool wireFrame = display.sampleColouring == SampleWireFrame;
  if (wireFrame) {
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  const double opacity = display.sampleOpacity;
  // Below full opacity the triangles blend over what lies behind, and depth writes are off so a
  // near translucent triangle does not hide farther ones drawn after it.
  const bool translucent = opacity < 1.0;
  if (translucent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
  // A triangle whose colouring yields no colour is skipped; the substrate is drawn only for a
  // visible sample that has a tree.
  if (display.sampleColouring != SampleInvisible && sample.tree) {
    std::vector<const CTriangle*> triangles;
    sample.tree->getTrianglesForDisplay(triangles);
    for (const CTriangle* t : triangles) {
      const std::optional<Rgb> colour = sampleTriangleColour(*t, sample, display.sampleColouring);
      if (!colour) continue;
      glColor4d(colour->r, colour->g, colour->b, opacity);
      glBegin(GL_TRIANGLES);
      emitTriangle(*t);
      glEnd();
    }
    drawSubstrate(sample, display, camera);
  }
  // Fill, blending and depth writes return to fixed values before the oct-tree cells, which set up
  // their own blending.
  if (wireFrame) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (translucent) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  if (wireFrame && sample.tree) drawOctTreeBoxes(sample.tree->root());
}

std::vector<PlacedLabel> drawSceneLabels(const std::vector<LabelRequest>& requests, const OutlineFont& font,
                                         const std::vector<LabelBox>& keepClear) {
  // The matrices and viewport are read before anything changes, so labels are placed for the scene
  // just drawn.
  Matrix4 projection{}, modelView{};
  GLint viewport[4] = {0, 0, 0, 0};
  glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView.data());
  glGetIntegerv(GL_VIEWPORT, viewport);
  const std::vector<PlacedLabel> placed =
      layOutLabels(requests, projection, modelView, viewport[2], viewport[3],
                   [&](const std::string& text) { return font.textWidth(text); }, keepClear);
  // Written in window pixels over everything, lit by nothing.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_1D);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // A projection over the viewport in pixels: a label's x and baseline are window pixels and its
  // em is pixels per em.
  glLoadMatrixd(orthographicMatrix(0, viewport[2], 0, viewport[3], -100, 100).data());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  for (const PlacedLabel& label : placed) {
    // Each label starts from the identity, so neither the last label's move nor the font's
    // advances carry over.
    glLoadIdentity();
    glTranslated(label.x, label.baseline, 0.0);
    glScaled(label.em, label.em, 1.0);
    font.draw(label.text);
  }
  // Both matrices and the enable bits go back to the caller's state.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  return placed;
}

std::vector<PlacedLabel> drawAxes(const ViewTransform& camera, double factor, const OutlineFont& font,
                                  const std::vector<LabelBox>& keepClear) {
  glColor3d(0.0, 0.0, 0.0);
  std::vector<LabelRequest> requests;
  // The label drawing reads GL state with glGet, which is not allowed between glBegin and glEnd,
  // so the labels are only gathered here and drawn after glEnd.
  glBegin(GL_LINES);
  for (const AxisTick& tick : axisTicks(camera.rotationCentre, camera.eyeTranslation[2], factor)) {
    glVertex3dv(tick.from.data());
    glVertex3dv(tick.to.data());
    requests.push_back({tick.anchor, tick.labelEnd, tick.text});
  }
  glEnd();
  return drawSceneLabels(requests, font, keepClear);
}

namespace {
// The five fixed labels copied into the vector that widestText and drawLegendTexts take.
std::vector<LegendLabel> energyLegendLabels(double beamEnergy) {
  const std::array<LegendLabel, 5> fixed = legendLabels(beamEnergy);
  return {fixed.begin(), fixed.end()};
}
}  // namespace

LabelBox energyLegendBox(int width, int height, double beamEnergy, const OutlineFont& font,
                         const std::optional<LabelBox>& covered) {
  // Uses the same 0.3 margin and widest label that drawEnergyLegend gives legendLayout, so the box
  // matches the drawn legend.
  return legendBox(width, height, 0.3, widestText(energyLegendLabels(beamEnergy), font), covered);
}

double widestText(const std::vector<LegendLabel>& labels, const OutlineFont& font) {
  double widest = 0.0;
  for (const LegendLabel& label : labels) widest = std::max(widest, font.textWidth(label.text));
  return widest;
}

void drawLegendTexts(const LegendLayout& layout, const std::vector<LegendLabel>& labels, const OutlineFont& font) {
  for (const LegendLabel& label : labels) {
    // Each label gets its own pushed matrix, so neither its move nor the font's advances carry to
    // the next.
    glPushMatrix();
    // Digits centred on their height of the bar.
    glTranslated(layout.textX, layout.at(label.y) - 0.37 * layout.textScale, 0.0);
    glScaled(layout.textScale, layout.textScale, layout.textScale);
    font.draw(label.text);
    glPopMatrix();
  }
}

void drawViewNote(int width, int height, const std::string& text, const OutlineFont& font) {
  beginLegendProjection(width, height);
  // The legend projection's view at z = -20 spans 20 tan(22.5 degrees) each way.
  const double halfHeight = 20.0 * std::tan(22.5 * MathConstants::kPi / 180.0);
  const double halfWidth = halfHeight * viewAspect(width, height);
  // The floor keeps an empty text from dividing by zero; the scale is then the 0.45 cap.
  const double textWidth = std::max(font.textWidth(text), 1e-9);
  // At most 0.45 units per em, less when the text would overrun the width less 0.3 on each side:
  // at aspect 1, halfWidth ≈ 8.28, so a 50 em note gets (16.57 - 0.6) / 50 ≈ 0.32.
  const double scale = std::min(0.45, (2.0 * halfWidth - 0.6) / textWidth);
  glPushMatrix();
  glTranslated(-halfWidth + 0.3, -halfHeight + 0.3, -20.0);
  glScaled(scale, scale, scale);
  font.draw(text);
  glPopMatrix();
}

void drawEnergyLegend(int width, int height, double beamEnergy, const OutlineFont& font,
                      const std::optional<LabelBox>& covered) {
  beginLegendProjection(width, height);
  // Depth writes are off for the whole legend and come back on at the end.
  glDepthMask(GL_FALSE);
  const std::vector<LegendLabel> labels = energyLegendLabels(beamEnergy);
  const LegendLayout layout = legendLayout(width, height, 0.3, widestText(labels, font), covered);
  // The bar's centre sits 20 units in front of the eye. The texts are placed from there before the
  // move to barY and the stretch by barScale, and these moves are not undone on return.
  glTranslated(layout.barX, 0.0, -20.0);
  glColor4d(0.76, 0.11, 0.13, 0.66);
  drawLegendTexts(layout, labels, font);
  glTranslated(0.0, layout.barY, 0.0);
  glScaled(1.0, layout.barScale, 1.0);
  glColor4d(0.0, 0.0, 0.0, 0.66);
  glBegin(GL_QUADS);
  // A black backing 0.05 wider than the bands on every side: ±0.3 by ±6.05 against ±0.25 by ±6.
  glVertex2d(-0.3, -6.05);
  glVertex2d(0.3, -6.05);
  glVertex2d(0.3, 6.05);
  glVertex2d(-0.3, 6.05);
  glEnd();
  glBegin(GL_QUADS);
  // One hundred bands 0.12 tall from y = -6 to 6, band k coloured for fraction k / 100: band 0
  // spans -6 to -5.88 and band 99 spans 5.88 to 6, so the top shows 0.99, never 1.
  for (int k = 0; k < 100; ++k) {
    const Rgb c = energyToColour(k / 100.0);
    const double y0 = 12.0 * k / 100.0 - 6.0;
    const double y1 = 12.0 * (k + 1) / 100.0 - 6.0;
    glColor4d(c.r, c.g, c.b, 0.66);
    glVertex2d(-0.25, y0);
    glVertex2d(0.25, y0);
    glVertex2d(0.25, y1);
    glVertex2d(-0.25, y1);
  }
  glEnd();
  glDepthMask(GL_TRUE);
}
