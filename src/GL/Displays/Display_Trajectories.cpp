/*
 * Draws a simulation's sample and, once a scan point is done, its kept trajectories into a host
 * surface, with axes, an energy legend and a note when not all trajectories could be shown. draw
 * sets the projection, light and camera, draws the sample and the trajectories, then draws the
 * overlays with depth testing off. The trajectories are compiled into one display list, keyed by
 * the options they depend on, and replayed on later paints. drawTrajectoryScene builds the scene
 * under a segment budget and rewrites note_, which draw then shows. The list belongs to the view's
 * context and is freed in the destructor.
 */
#include "GL/Displays/Display_Trajectories.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Base/Utilities.h"
#include "Displays/CameraSteps.h"
#include "Displays/GLSurface.h"
#include "Displays/TrajectoryScene.h"
#include "GL/Displays/OutlineFont.h"
#include "GL/Displays/SceneDrawing.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsRuntime.h"
#include "Platform/AvailableMemory.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

// Width and height are clamped to at least 1.
Display_Trajectories::Display_Trajectories(DisplaySettings* settings, simulation_* simulation,
                                           const ScanPointLock& scanPoint, OptionsRuntime* runtime, int width,
                                           int height)
    : Display3D(0, settings, std::max(width, 1), std::max(height, 1)),
      runtime_(runtime),
      simulationRecord_(simulation),
      scanPoint_(scanPoint) {
  if (simulationRecord_) sample_ = &simulationRecord_->data().inForceSample();
  camera().projectionMode = 0;
  camera().reset();
  // Like the sample preview, the eye starts at two thirds of the tree size.
  if (sample_ && sample_->tree) camera().eyeTranslation[2] = sample_->tree->size() / 1.5;
}

Display_Trajectories::~Display_Trajectories() {
  // Destroyed on the GUI thread while the view's context is current.
  if (trajectoryList_) glDeleteLists(trajectoryList_, 1);
}

// Clamped so neither dimension is ever zero.
void Display_Trajectories::resize(int width, int height) {
  setSize(std::max(width, 1), std::max(height, 1));
}

void Display_Trajectories::draw(DrawTarget& target) {
  if (!target.gl || !target.gl->makeCurrent()) return;
  // A surface that reports zero for both dimensions leaves the display's previous size in place.
  if (target.gl->width() > 0 || target.gl->height() > 0) resize(target.gl->width(), target.gl->height());
  const OptionsDisplay& display = settings()->display;

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glDepthFunc(GL_LEQUAL);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  // The far depth is four times the tree size, or 0 when there is no tree.
  const double far = sample_ && sample_->tree ? sample_->tree->size() * 4.0 : 0.0;
  applyProjection(camera(), width(), height(), far);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  setUpSceneLight(0.1f);
  glPushMatrix();
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  applyModelView(camera());

  if (sample_) drawSample(*sample_, display, camera());
  glDisable(GL_LIGHTING);
  const scan_point* point = scanPoint_.get();
  // A point that is not yet done draws no trajectories, only the sample and the overlays.
  if (point && point->state.load() == ScanPointDone) drawTrajectories();

  // Everything after this is drawn over the scene, without depth testing.
  glDisable(GL_DEPTH_TEST);
  const bool legend = display.displayValue2 && point;
  const std::optional<LabelBox> covered = windowBox(target.covered, height());
  if (display.displayValue1 && sample_) {
    std::vector<LabelBox> keepClear;
    // The legend's box is handed to drawAxes so the axis labels keep clear of it.
    if (legend) keepClear.push_back(energyLegendBox(width(), height(), point->energy, mainViewFont(), covered));
    drawAxes(camera(), 0.25, mainViewFont(), keepClear);
  }
  if (legend) drawEnergyLegend(width(), height(), point->energy, mainViewFont(), covered);
  // note_ stays set while the compiled list is replayed, since only a rebuild of the scene
  // rewrites it.
  if (!note_.empty()) {
    glColor3d(0.0, 0.0, 0.0);
    drawViewNote(width(), height(), note_, mainViewFont());
  }
  glPopMatrix();
  target.gl->swapBuffers();
}

void Display_Trajectories::drawTrajectories() {
  // Compiled once and replayed while the camera moves; a new list whenever the
  // trajectories or the options they are drawn with change.
  const OptionsDisplay& display = settings()->display;
  // The key covers the trajectory count limit, colouring, collision display, backscatter
  // highlight, opacity and the number of kept trajectories; a change in any of them recompiles the
  // list.
  const TrajectoryListKey key{runtime_ ? runtime_->displayedTrajectories : 0, display.trajectoryColouring,
                              display.collisionDisplay,  display.highlightBackscattered,
                              display.trajectoryOpacity, scanPoint_->keptTrajectories.size()};
  if (!trajectoryList_) trajectoryList_ = glGenLists(1);
  // When no list name can be had, the scene is built and drawn directly on every paint.
  if (!trajectoryList_) {
    drawTrajectoryScene();
    return;
  }
  // The list is also recompiled when trajectoriesChanged_ is set or when the context no longer
  // knows the list.
  if (trajectoriesChanged_ || !(key == listKey_) || !glIsList(trajectoryList_)) {
    glNewList(trajectoryList_, GL_COMPILE);
    drawTrajectoryScene();
    glEndList();
    listKey_ = key;
    trajectoriesChanged_ = false;
  }
  glCallList(trajectoryList_);
}

void Display_Trajectories::drawTrajectoryScene() {
  const OptionsDisplay& display = settings()->display;
  const int limit = runtime_ ? runtime_->displayedTrajectories : 0;
  // A small share of the memory left, and never more than a paint draws in a moment.
  const uint64_t available = Platform::availableMemoryBytes().value_or(UINT64_MAX);
  // For example, 1 GB free at 50 bytes per segment allows 5,000,000 segments, unless
  // kMostDrawnSegments is lower.
  const uint64_t mostCost = std::min(kMostDrawnSegments, available / 4 / kDrawnSegmentBytes);
  const TrajectoryScene scene = buildTrajectoryScene(scanPoint_->keptTrajectories, limit, display, mostCost);
  note_.clear();
  if (scene.shown < scene.wanted) {
    note_ = "Showing " + std::to_string(scene.shown) + " of " + std::to_string(scene.wanted) + " trajectories: ";
    const double wantedBytes = static_cast<double>(scene.wantedCost) * kDrawnSegmentBytes;
    // A budget under the fixed cap means memory was the limit; otherwise the note blames drawing
    // time.
    if (mostCost < kMostDrawnSegments)
      note_ += "all of them would take about " + memorySizeText(wantedBytes) + " of memory; " +
               memorySizeText(static_cast<double>(available)) + " are available.";
    else
      note_ += "drawing all of them (" + std::to_string(scene.wantedCost) + " segments) would take too long; at most " +
               std::to_string(kMostDrawnSegments) + " are drawn.";
  }
  // Opacity below 1 turns on blending and turns off depth writes for all markers and segments;
  // both are restored afterwards.
  const bool translucent = display.trajectoryOpacity < 1.0f;
  if (translucent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
  if (!scene.markers.empty()) {
    // One quadric serves every marker, each drawn as a sphere of radius 0.1 with 5 slices and 5
    // stacks.
    GLUquadric* sphere = gluNewQuadric();
    for (const TrajectoryMarker& marker : scene.markers) {
      glColor4d(marker.colour.r, marker.colour.g, marker.colour.b, marker.colour.a);
      glPushMatrix();
      glTranslated(marker.at[0], marker.at[1], marker.at[2]);
      gluSphere(sphere, 0.1, 5, 5);
      glPopMatrix();
    }
    gluDeleteQuadric(sphere);
  }
  glBegin(GL_LINES);
  for (const TrajectorySegment& segment : scene.segments) {
    glColor4d(segment.colour.r, segment.colour.g, segment.colour.b, segment.colour.a);
    glVertex3dv(segment.from.data());
    glVertex3dv(segment.to.data());
  }
  glEnd();
  if (translucent) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
}

void Display_Trajectories::exportData(const std::string& path, char code) {
  // Exports only for the code '\n', and only when the export callback, the simulation record and
  // the runtime options are all present.
  if (code == '\n' && exportText_ && simulationRecord_ && runtime_) exportText_(*simulationRecord_, path, *runtime_);
}
