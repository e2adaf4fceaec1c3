/*
 * Draws a preview of a sample into a host's OpenGL context and turns the host's camera with the
 * mouse. Construction resets the camera and frames the sample. paint then sets the lighting and
 * projection and draws, in order: the root cell outline, the tool-preview object, the sample's
 * objects, the region triangles, the scale cross, and a translucent second pass over the
 * highlighted region. updateToolPreview rebuilds the preview object only when the grid layout
 * changes. meshes_ keeps round-object meshes between paints. Each mouse-down records the pointer,
 * so every move drags by its difference from the last event.
 */
#include "GL/Dialogs/OpenGLSample.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "Dialogs/PreviewGeometry.h"
#include "Dialogs/PreviewMeshes.h"
#include "GL/Dialogs/PreviewDrawing.h"
#include "Displays/CameraSteps.h"
#include "Displays/Display.h"
#include "Displays/TrajectoryScene.h"
#include "GL/Displays/SceneDrawing.h"
#include "Options/OptionsDistributions.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/Sphere.h"

namespace {
// Returns 0 when there is no sample or no tree, so callers never reach through a null tree.
double treeSize(const quivex_sample* sample) { return sample && sample->tree ? sample->tree->size() : 0.0; }
}  // namespace

OpenGLSample::OpenGLSample(ViewTransform* camera, const quivex_sample* sample, OptionsDistributions* toolData)
    : COpenGLStatic(camera), toolData_(toolData), sample_(sample) {
  // With no camera, both the reset and the framing are skipped.
  if (!camera) return;
  camera->reset();
  // Starts the eye at two thirds of the tree size, so a tree of size 300 puts it at 200;
  // frameSample may move it again.
  if (sample) camera->eyeTranslation[2] = treeSize(sample) / 1.5;
  frameSample();
}

void OpenGLSample::frameSample() {
  ViewTransform* view = camera();
  if (!view || !sample_) return;
  // sampleExtent can yield no bounds, and then the camera stays as it was; a redraw is requested
  // either way.
  if (const std::optional<Bounds> box = sampleExtent(*sample_)) frameCamera(*view, *box, width(), height());
  requestRedraw();
}

OpenGLSample::~OpenGLSample() = default;

void OpenGLSample::setViewTarget(double x, double y, double z, double extent) {
  target_[0] = x, target_[1] = y, target_[2] = z;
  extent_ = extent;
  // A new target drops any region highlight; -1 is the value paint reads as "none".
  highlightedRegion = -1;
  if (hasContext()) applyOwnProjection();
  requestRedraw();
}

void OpenGLSample::applyOwnProjection() const {
  // Half the height of the view volume: the magnitude of extent_, floored at kMinimumViewDepth so
  // that a zero extent still gives a usable volume.
  const double e = std::max(std::fabs(extent_), kMinimumViewDepth);
  const double aspect = viewAspect(width(), height());
  glViewport(0, 0, width(), height());
  glMatrixMode(GL_PROJECTION);
  // Mode 1 is orthographic, ±e tall and ±e·aspect wide. Any other mode is a 45° perspective whose
  // far plane is ten times e plus the tree size, so e = 5 with a tree of 20 gives 250.
  if (camera() && camera()->projectionMode == 1)
    glLoadMatrixd(orthographicMatrix(-e * aspect, e * aspect, -e, e, -10000, 10000).data());
  else
    glLoadMatrixd(perspectiveMatrix(45.0, aspect, 1.0, (e + treeSize(sample_)) * 10.0).data());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void OpenGLSample::updateToolPreview() {
  if (!toolData_) return;
  const OptionsDistributions& d = *toolData_;
  const int kind = d.energyGridLayout;
  // The object is created only when there is none yet or the layout kind changed; otherwise the
  // existing object is updated in place below.
  if (!preview_ || kind != previewKind_) {
    if (kind == GridCylindric)
      preview_ = std::make_unique<Cylindre>();
    else if (kind == GridSpheric)
      preview_ = std::make_unique<Sphere>();
    else
      preview_ = std::make_unique<Box>();
    previewKind_ = kind;
  }
  preview_->color = Vector3(0, 0, 0);
  preview_->translation = Vector3(d.gridCentre[0], d.gridCentre[1], d.gridCentre[2]);
  // The cylinder and the sphere take their size from their radius, and scale only stretches the
  // cylinder's depth. Any other kind was made a Box and is sized by scale alone.
  if (kind == GridCylindric) {
    preview_->scale = Vector3(1, 1, d.cylindricDepthSize);
    // The cast holds because, for this kind, the block above made a Cylindre.
    static_cast<Cylindre&>(*preview_).radius = d.cylindricRadiusSize;
  } else if (kind == GridSpheric) {
    preview_->scale = Vector3(1, 1, 1);
    static_cast<Sphere&>(*preview_).radius = d.sphericSize;
  } else {
    preview_->scale = Vector3(d.cartesianSize[0], d.cartesianSize[1], d.cartesianSize[2]);
  }
  requestRedraw();
}

void OpenGLSample::paint() {
  ViewTransform* view = camera();
  if (!view || !hasContext()) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  setPreviewLighting();
  applyProjection(*view, width(), height(), treeSize(sample_));
  applyModelView(*view);
  if (sample_) drawDashedRootCube(*sample_);
  if (preview_) {
    glColor3d(0, 0, 0);
    drawObjectSurfaces(*preview_, true, meshes_, kPreviewTrianglesPerObject);
  }
  if (showObjects && sample_) {
    if (sample_->hasSubstrate) {
      glColor3d(sample_->substrate.color.x, sample_->substrate.color.y, sample_->substrate.color.z);
      drawObjectSurfaces(sample_->substrate, wireFrame, meshes_, kPreviewTrianglesPerObject);
    }
    // Round objects are counted first, so previewTriangleShare can split the triangle budget among
    // them before any is drawn.
    std::size_t round = 0;
    for (const auto& entry : sample_->objects)
      if (entry.second && isRoundObject(*entry.second)) ++round;
    const uint64_t share = previewTriangleShare(round);
    for (const auto& entry : sample_->objects) {
      if (!entry.second) continue;
      const Vector3& c = entry.second->color;
      glColor3d(c.x, c.y, c.z);
      drawObjectSurfaces(*entry.second, wireFrame, meshes_, share);
    }
  }
  meshes_.sweep();
  const CameraFacing facing(*view);
  if (showRegions && sample_ && sample_->tree) {
    glPolygonMode(GL_FRONT_AND_BACK, wireFrame ? GL_LINE : GL_FILL);
    drawRegionTriangles(*sample_, highlightedRegion, facing);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  if (showAxes) drawScaleCross();
  // The highlighted region is drawn a second time, blended and without depth writes, so it tints
  // what is already there; the depth mask is restored afterwards.
  if (highlightedRegion != -1 && sample_) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawRegionTriangles(*sample_, highlightedRegion, facing);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthMask(GL_TRUE);
  }
  glPopMatrix();
}

void OpenGLSample::drawScaleCross() const {
  const ViewTransform& view = *camera();
  // The arms reach ±d around the rotation centre, with ticks at -d/2, 0 and d/2. An eye distance
  // of 30 gives d = 9.9 and ticks at ±4.95.
  const double d = 0.33 * view.eyeTranslation[2];
  const double* c = view.rotationCentre;
  // Lighting is off so the lines and labels come out flat black; it is turned back on at the end.
  glDisable(GL_LIGHTING);
  glColor3d(0, 0, 0);
  std::vector<LabelRequest> labels;
  for (int k = -1; k <= 1; ++k) {
    const double w = k * d / 2;
    glBegin(GL_LINES);
    // x ticks run along y, y ticks along x, z ticks along x.
    glVertex3d(c[0] + w, c[1] - d, c[2]);
    glVertex3d(c[0] + w, c[1] + d, c[2]);
    glVertex3d(c[0] - d, c[1] + w, c[2]);
    glVertex3d(c[0] + d, c[1] + w, c[2]);
    glVertex3d(c[0] - d, c[1], c[2] + w);
    glVertex3d(c[0] + d, c[1], c[2] + w);
    glEnd();
    // Each label is anchored at 95% of the arm and shows its tick's coordinate. All labels are
    // collected here and drawn together after the loop.
    labels.push_back({{c[0] + w, c[1] + 0.95 * d, c[2]}, {c[0] + w, c[1] + d, c[2]}, formatLabel("%.fx nm", c[0] + w)});
    labels.push_back({{c[0] + 0.95 * d, c[1] + w, c[2]}, {c[0] + d, c[1] + w, c[2]}, formatLabel("%.fy nm", c[1] + w)});
    labels.push_back({{c[0] + 0.95 * d, c[1], c[2] + w}, {c[0] + d, c[1], c[2] + w}, formatLabel("%.fz nm", c[2] + w)});
  }
  drawSceneLabels(labels, font());
  glEnable(GL_LIGHTING);
}

void OpenGLSample::OnLButtonDown(unsigned /*flags*/, int x, int y) {
  lastX_ = x;
  lastY_ = y;
}

void OpenGLSample::OnRButtonDown(unsigned /*flags*/, int x, int y) {
  lastX_ = x;
  lastY_ = y;
}

void OpenGLSample::OnLButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/) { requestRedraw(); }
void OpenGLSample::OnRButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/) { requestRedraw(); }

void OpenGLSample::OnMouseMove(unsigned flags, int x, int y) {
  ViewTransform* view = camera();
  // A move with no button held is ignored, so the next drag measures from the last recorded point.
  if (!view || !(flags & (MouseLeftButton | MouseRightButton))) return;
  int mode;
  if (flags & MouseLeftButton) {
    const int left = view->leftButtonAction;
    // The left button rotates unless its action is pan or zoom. The right button pans unless its
    // action is rotate or zoom. Any other action value falls back to the button's default.
    mode = left == MousePan ? MousePan : left == MouseZoom ? MouseZoom : MouseRotate;
  } else {
    const int right = view->rightButtonAction;
    mode = right == MouseRotate ? MouseRotate : right == MouseZoom ? MouseZoom : MousePan;
  }
  // Deltas are last position minus current, so moving from x 100 to 110 passes -10.
  dragCamera(*view, mode, lastX_ - x, lastY_ - y);
  lastX_ = x;
  lastY_ = y;
  requestRedraw();
}
