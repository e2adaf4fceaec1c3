/*
 * Paints a colour theme as a vertical gradient bar. The theme's stops are expanded into texels and
 * uploaded as a one-dimensional float RGB texture. That texture is stretched along a textured quad
 * drawn inside a slightly larger plain frame quad. The texture exists only for the duration of one
 * paint call.
 */
#include "Dialogs/gl/COpenGLIntTheme.h"

#include <GL/gl.h>

#include <vector>

void COpenGLIntTheme::paint() {
  // Without a current context or without stops nothing is cleared or drawn.
  if (!hasContext() || !stops_ || stops_->empty()) return;
  const std::vector<ThemeColour> texels = themeTexels(*stops_);
  std::vector<float> table;
  for (const ThemeColour& c : texels)
    for (const double v : c) table.push_back(static_cast<float>(v));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_1D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamped to the edge texels: a border colour would bleed into the end stops.
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, static_cast<int>(texels.size()), 0, GL_RGB, GL_FLOAT, table.data());
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  // Both quads are drawn 15 units down the negative z axis inside the pushed matrix, which
  // glPopMatrix restores afterwards.
  glTranslated(0.0, 0.0, -15.0);
  glBegin(GL_QUADS);  // the frame, in the colour left current (white by default)
  glVertex2d(-1.05, -6.45);
  glVertex2d(1.05, -6.45);
  glVertex2d(1.05, 6.45);
  glVertex2d(-1.05, 6.45);
  glEnd();
  // Under the default modulate mode the texel colours are multiplied by the current colour, so
  // white leaves them unchanged.
  glColor3d(1.0, 1.0, 1.0);
  glEnable(GL_TEXTURE_1D);
  glBegin(GL_QUADS);
  // Coordinate 0 on the bottom edge and 1 on the top, so the first texel shows at y = -6.4 and the
  // last at y = 6.4.
  glTexCoord1d(0.0);
  glVertex2d(-1.0, -6.4);
  glVertex2d(1.0, -6.4);
  glTexCoord1d(1.0);
  glVertex2d(1.0, 6.4);
  glVertex2d(-1.0, 6.4);
  glEnd();
  glPopMatrix();
  // The texture is used only for this one frame and is deleted straight after drawing.
  glDeleteTextures(1, &texture);
  glDisable(GL_TEXTURE_1D);
}
