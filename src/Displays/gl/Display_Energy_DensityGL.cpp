#include "Displays/gl/Display_Energy_DensityGL.h"

#include <GL/gl.h>

#include "Displays/GLSurface.h"
#include "Options/OptionsEnergyByPosition.h"
#include "Sample/CTriangle.h"

namespace {
// Energy from none to most: black, red, yellow, green, cyan, blue, magenta, light grey.
constexpr GLfloat kEnergyTexels[8 * 3] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                          0, 1, 1, 0, 0, 1, 1, 0, 1, 0.96f, 0.96f, 0.96f};

GLuint makeEnergyTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_1D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Heights of exactly 0 and 1 take the end texels, not a blend with the border.
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 8, 0, GL_RGB, GL_FLOAT, kEnergyTexels);
  return texture;
}

void drawFlatMesh(const TriangleList& triangles, double aspect) {
  glPushMatrix();
  glColor3f(1, 1, 1);
  glEnable(GL_TEXTURE_1D);
  // The map fills the unit height and the width of the aspect, whatever the view
  // projection set before.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, aspect, 0, 1, -100, 100);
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
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (flat) glOrtho(-10 * aspect, 10 * aspect, -10, 10, -0.1, 0.1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  const GLuint texture = makeEnergyTexture();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (matrix() && flat) drawFlatMesh(shown().flatTriangles, aspect);
  target.gl->swapBuffers();
  glDeleteTextures(1, &texture);
}
