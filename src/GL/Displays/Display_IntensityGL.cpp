#include "GL/Displays/Display_IntensityGL.h"

#include <GL/gl.h>

#include <algorithm>

#include "Displays/CameraSteps.h"
#include "Displays/GLSurface.h"
#include "Displays/IntensityImage.h"
#include "Displays/TrajectoryScene.h"
#include "GL/Displays/OutlineFont.h"
#include "GL/Displays/SceneDrawing.h"
#include "Options/DisplaySettings.h"
#include "Geometry/CTriangle.h"

namespace {

// Heights go into the depth, 100 units per colour range.
void drawSurface(const TriangleList& surface) {
  glBegin(GL_TRIANGLES);
  for (const auto& triangle : surface)
    for (const Vector3* p : {&triangle->p0, &triangle->p1, &triangle->p2}) {
      glTexCoord1d(p->z);
      glVertex3d(p->x, p->y, p->z * -100.0);
    }
  glEnd();
}

// The triangles as stored, heights unscaled, drawn over everything.
void drawWireFrame(const TriangleList& surface) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_1D);
  glColor3d(0.3, 0.3, 0.3);
  glBegin(GL_TRIANGLES);
  for (const auto& triangle : surface) emitTriangle(*triangle);
  glEnd();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The colour bar with the limits beside its ends, at the right of the view, below
// what covers the view there.
void drawScaleLegend(int width, int height, double minimum, double maximum, const std::optional<LabelBox>& covered) {
  beginLegendProjection(width, height);
  glDisable(GL_TEXTURE_1D);
  glColor3d(0.0, 0.0, 0.0);
  const std::vector<LegendLabel> labels = {{-6.0, formatLabel("%.2f", minimum)}, {6.0, formatLabel("%.2f", maximum)}};
  const LegendLayout layout = legendLayout(width, height, 0.3, widestText(labels, mainViewFont()), covered);
  glTranslated(layout.barX, 0.0, -20.0);
  drawLegendTexts(layout, labels, mainViewFont());
  glTranslated(0.0, layout.barY, 0.0);
  drawFramedColourBar(0.25, 6.0 * layout.barScale, 0.05);
}

}  // namespace

void Display_IntensityGL::draw(DrawTarget& target) {
  if (!target.gl || !target.gl->makeCurrent()) return;
  const bool surfaceSized = target.gl->width() > 0 || target.gl->height() > 0;
  const int w = surfaceSized ? target.gl->width() : width();
  const int h = std::max(surfaceSized ? target.gl->height() : height(), 1);
  OptionsIntensity& options = *intensityOptions();

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glDepthFunc(GL_LEQUAL);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  // A change between "Projection" and "Flat" aims the camera at the map again: the
  // distance means another size in each.
  const int projection = options.displayMode == IntensityFlat ? 1 : 0;
  if (camera().projectionMode != projection) {
    camera().projectionMode = projection;
    setSize(w, h);
    frameTheMap();
  }
  const double maximum = image() ? image()->maximumValue() : 0.0;
  const double minimum = image() ? image()->minimumValue() : 0.0;
  // A zero or negative maximum gives no depth: the projection floors it.
  applyProjection(camera(), w, h, maximum * 4000.0);

  // Heights above 1 (values over a user maximum) take the top colour.
  const GLuint texture = makeColourScaleTexture(intensityColourTable(options).data(), kIntensityColourEntries);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  applyModelView(camera());
  glColor3d(1.0, 1.0, 1.0);
  glEnable(GL_TEXTURE_1D);
  drawSurface(surface());
  if (settings()->display.sampleColouring == SampleWireFrame) drawWireFrame(surface());
  glPopMatrix();

  drawScaleLegend(w, h, minimum, maximum, windowBox(target.covered, h));
  target.gl->swapBuffers();
  glDeleteTextures(1, &texture);
  glDisable(GL_TEXTURE_1D);
}
