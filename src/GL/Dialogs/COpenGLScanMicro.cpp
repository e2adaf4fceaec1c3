/*
 * Implements the microscope dialog's scan-point preview. Painting sets a projection sized by the
 * sample tree and draws the root cube and regions. Then, with depth test and lighting off, it
 * draws the scan points, the rubber band and the axis ticks over them. The left button either adds
 * a single point at once or starts a Line, Area or Delete drag; the release turns the dragged
 * pixel corners into world points through worldAt and the scan plane, and edits positions. Other
 * drags move the camera by pixel differences kept in lastX_ and lastY_.
 */
#include "GL/Dialogs/COpenGLScanMicro.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Base/Constants.h"
#include "GL/Dialogs/PreviewDrawing.h"
#include "Displays/CameraSteps.h"
#include "Displays/Display.h"
#include "Displays/TrajectoryScene.h"
#include "GL/Displays/SceneDrawing.h"
#include "Options/OptionsMicroscope.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"

namespace {
// Shown through showMessage only when a line or area tool reports TooMany.
constexpr char kTooManyPoints[] = "Too many scan points: choose a larger spacing or a smaller region.";
}  // namespace

COpenGLScanMicro::COpenGLScanMicro(const quivex_sample* sample, ScanPositions* positions,
                                   const OptionsMicroscope* microscope, ViewTransform* camera)
    : COpenGLStatic(camera), positions_(positions), sample_(sample), microscope_(microscope) {
  // Only showNextRegion steps currentRegion_ from here and sets highlightedRegion_.
  if (sample_) currentRegion_ = firstRegionId(*sample_);
}

void COpenGLScanMicro::showNextRegion() {
  if (!sample_) return;
  currentRegion_ = nextRegionId(*sample_, currentRegion_);
  highlightedRegion_ = currentRegion_;
  requestRedraw();
}

bool COpenGLScanMicro::addScanPointIfInside(double x, double y, double z) {
  // False without a list or a sample; otherwise the shared helper decides, against the octree's
  // bounds, whether the point is kept.
  return positions_ && sample_ && ::addScanPointIfInside(*positions_, octTreeBounds(*sample_), {x, y, z});
}

void COpenGLScanMicro::frameView() {
  ViewTransform* view = camera();
  if (!view || !sample_ || !positions_) return;
  // Without microscope options the extent is judged with zero radius and zero spacing.
  const double radius = microscope_ ? microscope_->beamRadius : 0.0;
  const double spacing = microscope_ ? microscope_->scanPointSpacing : 0.0;
  // With no extent nothing is framed, but the view is still redrawn.
  if (const std::optional<Bounds> box = scanViewExtent(*sample_, *positions_, radius, spacing)) {
    // The preview always draws orthographic; framing for another projection would
    // give another distance.
    view->projectionMode = 1;
    frameCamera(*view, *box, width(), height());
  }
  requestRedraw();
}

double COpenGLScanMicro::markerRadius() const {
  constexpr double kLeastPixels = 5.0;
  const double beam = microscope_ ? std::fabs(microscope_->beamRadius) : 0.0;
  // The orthographic view shows the camera distance across its height.
  const double pixel = camera() ? std::fabs(camera()->eyeTranslation[2]) / height() : 0.0;
  // Example: a camera distance of 200 at a height of 400 gives 0.5 per pixel, so the least radius
  // is 2.5; a beam radius of 1 draws at 2.5, one of 4 at 4. The height is at least 1, because
  // OnSize clamps it.
  return std::max(beam, kLeastPixels * pixel);
}

ScanPlane COpenGLScanMicro::plane() const {
  // Without microscope options the default plane is used.
  return microscope_ ? scanPlaneOf(*microscope_, planeLocked_) : ScanPlane{};
}

ScanPosition COpenGLScanMicro::worldAt(int x, int y) const {
  // Without a camera the result is a value-initialised position.
  return camera() ? screenToWorld(*camera(), width(), height(), x, y, plane()) : ScanPosition{};
}

void COpenGLScanMicro::paint() {
  ViewTransform* view = camera();
  if (!view || !hasContext()) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The host's record: the microscope dialog passes the main view's camera.
  view->projectionMode = 1;
  // A sample without a tree projects with depth 0, and only the cleared frame is left.
  const double size = sample_ && sample_->tree ? sample_->tree->size() : 0.0;
  applyProjection(*view, width(), height(), size);
  glPushMatrix();
  setPreviewLighting();
  applyModelView(*view);
  if (sample_ && sample_->tree) {
    drawDashedRootCube(*sample_);
    drawRegionTriangles(*sample_, highlightedRegion_, CameraFacing(*view));
    // The marks, the band and the ticks draw over the sample whatever its depth, and unlit, so
    // that glColor alone gives their colour.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    drawScanPoints();
    // Black for the band and the ticks; the points set their own red first.
    glColor3d(0, 0, 0);
    if (dragging_) drawRubberBand();
    drawTicks();
    glEnable(GL_DEPTH_TEST);
  }
  glPopMatrix();
}

// Only called from paint after the camera was checked, so camera() below is not null.
void COpenGLScanMicro::drawScanPoints() const {
  if (!positions_) return;
  glColor3d(1, 0, 0);
  // Judged from the count: a million marks of sixteen vertices take seconds at every
  // paint, and so many overlap into one red area anyway.
  if (positions_->size() > kMostMarkedScanPoints) {
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    for (const ScanPosition& p : *positions_) glVertex3dv(p.data());
    glEnd();
    // Dots of 3 pixels, with the size put back to 1 for later drawing.
    glPointSize(1.0f);
    return;
  }
  const double r = markerRadius();
  // The circle lies in the plane seen, so that an XZ or YZ view shows it round too.
  const int axis = camera()->orthographicView;
  // orthographicView 2 gives the plane (y, z), 0 gives (x, y), and any other value gives (x, z).
  const int u = axis == 2 ? 1 : 0, v = axis == 0 ? 1 : 2;
  const auto at = [u, v](const ScanPosition& p, double du, double dv) {
    ScanPosition q = p;
    q[u] += du;
    q[v] += dv;
    glVertex3dv(q.data());
  };
  // Twelve points 30 degrees apart, computed once and offset for every position.
  double circle[12][2];
  for (int k = 0; k < 12; ++k) {
    const double a = k * 30.0 * MathConstants::kPi / 180.0;
    circle[k][0] = r * std::cos(a);
    circle[k][1] = r * std::sin(a);
  }
  for (const ScanPosition& p : *positions_) {
    glBegin(GL_LINE_LOOP);
    for (const auto& c : circle) at(p, c[0], c[1]);
    glEnd();
    glBegin(GL_LINES);
    // A cross reaching 1.3 times the radius, past the circle.
    at(p, -1.3 * r, 0);
    at(p, 1.3 * r, 0);
    at(p, 0, -1.3 * r);
    at(p, 0, 1.3 * r);
    glEnd();
  }
}

void COpenGLScanMicro::drawRubberBand() const {
  const ScanPosition a = worldAt(bandStart_.x, bandStart_.y);
  const ScanPosition b = worldAt(bandEnd_.x, bandEnd_.y);
  // The Line tool draws one segment; Area and Delete draw the box spanned by the two corners.
  if (camera()->leftButtonAction == Line) {
    glBegin(GL_LINES);
    glVertex3dv(a.data());
    glVertex3dv(b.data());
    glEnd();
    return;
  }
  glBegin(GL_LINES);
  // The twelve edges of the box with corners a and b: for each axis, four edges along it. The
  // other two coordinates come from a or b by bits 0 and 1 of i.
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 4; ++i) {
      ScanPosition from, to;
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      from[axis] = a[axis], to[axis] = b[axis];
      from[u] = to[u] = i & 1 ? b[u] : a[u];
      from[v] = to[v] = i & 2 ? b[v] : a[v];
      glVertex3dv(from.data());
      glVertex3dv(to.data());
    }
  glEnd();
}

void COpenGLScanMicro::drawTicks() const {
  const ViewTransform& view = *camera();
  // Ticks reach 0.45 of the camera's z translation each way. If that translation is negative, l is
  // negative, so from and to swap and the labels sit at the other end.
  const double l = 0.45 * view.eyeTranslation[2];
  const double* c = view.rotationCentre;
  // The two axes seen, by the orthographic axis: (first, second) with their label letters.
  int first = 0, second = 1;
  // orthographicView 1 gives the axes (z, x), 2 gives (z, y), and any other value keeps (x, y).
  if (view.orthographicView == 1) first = 2, second = 0;
  if (view.orthographicView == 2) first = 2, second = 1;
  const char* formats[] = {"%.fx nm", "%.fy nm", "%.fz nm"};
  std::vector<LabelRequest> labels;
  // Three lines each way, at -l/2, 0 and l/2 along one axis, each crossing 2l along the other: six
  // ticks. Example: centre x 10 and l 40 give x labels "-10x nm", "10x nm" and "30x nm".
  for (int k = -1; k <= 1; ++k) {
    const double w = k * l / 2;
    for (const auto& [along, across] : {std::pair{first, second}, std::pair{second, first}}) {
      ScanPosition from{c[0], c[1], c[2]}, to = from, label = from;
      from[along] = to[along] = label[along] = c[along] + w;
      from[across] = c[across] - l;
      to[across] = c[across] + l;
      label[across] = c[across] + 0.95 * l;
      glBegin(GL_LINES);
      glVertex3dv(from.data());
      glVertex3dv(to.data());
      glEnd();
      // The label point lies at 0.95 of the way, and the line's end is passed with it for
      // drawSceneLabels to place the text.
      labels.push_back({label, to, formatLabel(formats[along], c[along] + w)});
    }
  }
  drawSceneLabels(labels, font());
}

void COpenGLScanMicro::OnLButtonDown(unsigned /*flags*/, int x, int y) {
  lastX_ = x;
  lastY_ = y;
  // Without a camera the tool is 0, which matches no tool, so the press only records the position.
  const int tool = camera() ? camera()->leftButtonAction : 0;
  if (tool == SinglePoint) {
    const ScanPosition p = worldAt(x, y);
    // The host's callback, when set, does the inside test; otherwise the control tests against the
    // octree bounds.
    if (addScanPoint)
      addScanPoint(p);
    else
      addScanPointIfInside(p[0], p[1], p[2]);
    requestRedraw();
  } else if (tool == Line || tool == Area || tool == Delete) {
    // The band starts collapsed on the press point until mouse moves extend it.
    bandStart_ = bandEnd_ = {x, y};
    dragging_ = true;
  }
}

void COpenGLScanMicro::OnLButtonUp(unsigned /*flags*/, int x, int y) {
  // Releases without a drag in progress, after a single point or a camera drag, do nothing here.
  if (!dragging_) return;
  bandEnd_ = {x, y};
  dragging_ = false;
  // camera() is not null here: dragging_ is set only when the press found a camera with a band
  // tool.
  applyTool(camera()->leftButtonAction);
  // Called after every finished drag, even when the tool added nothing or returned early.
  if (pointsChanged) pointsChanged();
  requestRedraw();
}

void COpenGLScanMicro::applyTool(int tool) {
  if (!positions_ || !sample_ || !microscope_) return;
  const std::optional<Bounds> bounds = octTreeBounds(*sample_);
  const double spacing = microscope_->scanPointSpacing;
  ScanToolOutcome outcome = ScanToolOutcome::Done;
  // Delete sorts the corners into low and high pixels before mapping them, so a drag in any
  // direction removes the same region; it shows no message.
  if (tool == Delete) {
    const PixelPoint low{std::min(bandStart_.x, bandEnd_.x), std::min(bandStart_.y, bandEnd_.y)};
    const PixelPoint high{std::max(bandStart_.x, bandEnd_.x), std::max(bandStart_.y, bandEnd_.y)};
    deletePointsInside(*positions_, worldAt(low.x, low.y), worldAt(high.x, high.y), plane());
    return;
  }
  const ScanPosition a = worldAt(bandStart_.x, bandStart_.y);
  const ScanPosition b = worldAt(bandEnd_.x, bandEnd_.y);
  // Line and Area map the raw corners; only TooMany from them shows a message, and other outcomes
  // pass silently.
  if (tool == Line) outcome = addLinePoints(*positions_, bounds, a, b, spacing);
  if (tool == Area) outcome = addAreaPoints(*positions_, bounds, a, b, spacing, plane());
  if (outcome == ScanToolOutcome::TooMany && showMessage) showMessage(kTooManyPoints);
}

void COpenGLScanMicro::OnRButtonDown(unsigned /*flags*/, int x, int y) {
  // The press only records the position; OnMouseMove does the camera drag.
  lastX_ = x;
  lastY_ = y;
}

void COpenGLScanMicro::OnRButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/) { requestRedraw(); }

void COpenGLScanMicro::OnMouseMove(unsigned flags, int x, int y) {
  ViewTransform* view = camera();
  // The readout updates before the camera check, with a value-initialised position when there is
  // no camera.
  if (setCursorPosition) setCursorPosition(worldAt(x, y));
  if (!view) return;
  // While a band drag runs, the left button only extends the band and never moves the camera.
  if (dragging_ && (flags & MouseLeftButton)) {
    bandEnd_ = {x, y};
    requestRedraw();
    return;
  }
  int mode = -1;
  if (flags & MouseLeftButton) {
    const int tool = view->leftButtonAction;
    // A left drag zooms for any tool other than pan and rotate, the point tools included.
    mode = tool == MousePan || tool == MouseRotate ? tool : MouseZoom;
  } else if (flags & MouseRightButton) {
    const int right = view->rightButtonAction;
    // Right button: rotate or zoom when chosen, pan for any other value.
    mode = right == MouseRotate ? MouseRotate : right == MouseZoom ? MouseZoom : MousePan;
  }
  if (mode < 0) return;
  // The deltas are the previous position minus the current one: moving from x 100 to x 90 passes
  // +10.
  dragCamera(*view, mode, lastX_ - x, lastY_ - y);
  lastX_ = x;
  lastY_ = y;
  requestRedraw();
}

void COpenGLScanMicro::OnMouseLeave() {
  // Leaving the control sets the readout to the origin.
  if (setCursorPosition) setCursorPosition({0.0, 0.0, 0.0});
}
