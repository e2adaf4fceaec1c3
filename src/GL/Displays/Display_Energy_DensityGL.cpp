#include "GL/Displays/Display_Energy_DensityGL.h"

#include <GL/gl.h>

#include "Displays/EnergyDensityMap.h"
#include "Displays/GLSurface.h"
#include "GL/Displays/OutlineFont.h"
#include "GL/Displays/SceneDrawing.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsEnergyByPosition.h"
#include "Results/EnergyMatrix.h"
#include "Geometry/CTriangle.h"
#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"

namespace {
// Energy from none to most: black, red, yellow, green, cyan, blue, magenta, light grey.
constexpr GLfloat kEnergyTexels[8 * 3] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                          0, 1, 1, 0, 0, 1, 1, 0, 1, 0.96f, 0.96f, 0.96f};

void drawFlatMesh(const TriangleList& triangles, const FlatMapWindow& window) {
  glPushMatrix();
  glColor3f(1, 1, 1);
  glEnable(GL_TEXTURE_1D);
  // The map, in the unit square, fills the view's height or width in its middle,
  // whatever the view projection set before.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(window.left, window.right, window.bottom, window.top, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_TRIANGLES);
  for (const auto& triangle : triangles) {
    for (const Vector3* p : {&triangle->p0, &triangle->p1, &triangle->p2}) {
      glTexCoord1d(p->z);
      glVertex3d(p->x, p->y, p->z);
    }
  }
  glEnd();
  glDisable(GL_TEXTURE_1D);
  glPopMatrix();
}
}  // namespace

void Display_Energy_DensityGL::drawIsoSurfaceScene() {
  setUpSceneLight(0.4f);
  glPushMatrix();
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  applyModelView(camera());
  const EnergyMatrix& m = *matrix();
  glTranslated(-m.centre[0], -m.centre[1], 0.0);
  glColor3d(0.0, 0.0, 1.0);
  glPushMatrix();
  // The surface spans the unit cube of the matrix; its top lies at the matrix's z.
  glTranslated(m.centre[0] - m.size[0] / 2, m.centre[1] - m.size[1] / 2, m.centre[2]);
  // The surface's normals point towards more energy, into the volume it encloses: lit
  // on one side only, the side facing the viewer would take the ambient light alone.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glBegin(GL_TRIANGLES);
  for (const auto& t : shown().isoSurface) {
    glNormal3d(t->normal.x, t->normal.y, t->normal.z);
    for (const Vector3* p : {&t->p0, &t->p1, &t->p2}) glVertex3d(p->x * m.size[0], p->y * m.size[1], p->z * m.size[2]);
  }
  glEnd();
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glPopMatrix();
  const OptionsDisplay& display = settings()->display;
  if (sample() && display.sampleColouring != SampleInvisible) drawSample(*sample(), display, camera());
  if (drawsAxes() && sample()) drawAxes(camera(), 0.25, mainViewFont());
  glDisable(GL_LIGHTING);
  glPopMatrix();
}

void Display_Energy_DensityGL::draw(DrawTarget& target) {
  if (!target.gl || !target.gl->makeCurrent()) return;
  const int w = width();
  const int h = height() == 0 ? 1 : height();
  const double aspect = static_cast<double>(w) / h;
  const int32_t mode = energyOptions().projection;
  const bool flat = mode == ProjectionFlatXZ || mode == ProjectionFlatXY;

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glDepthFunc(GL_LEQUAL);
  glClearColor(1, 1, 1, 1);
  glViewport(0, 0, w, h);
  if (flat) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10 * aspect, 10 * aspect, -10, 10, -0.1, 0.1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  } else {
    // An empty sample has no depth: the projection floors it.
    const quivex_sample* shownSample = sample();
    const double far = shownSample && shownSample->tree ? shownSample->tree->size() * 2.0 : 0.0;
    applyProjection(camera(), w, h, far);
  }

  const GLuint texture = makeColourScaleTexture(kEnergyTexels, 8);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (matrix() && flat) drawFlatMesh(shown().flatTriangles, flatMapWindow(aspect, flatMapAspect(*matrix(), mode)));
  if (matrix() && mode == ProjectionSum) drawIsoSurfaceScene();
  if (!shown().refusal.empty()) {
    glDisable(GL_LIGHTING);
    glColor3d(0.0, 0.0, 0.0);
    drawViewNote(w, h, shown().refusal, mainViewFont());
  }
  target.gl->swapBuffers();
  glDeleteTextures(1, &texture);
}
