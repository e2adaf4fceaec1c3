/*
 * Paints the intensity theme's colour strip: the stops become texels, those become a float table
 * for a colour-scale texture, and a framed bar is drawn with it. The texture lives only for one
 * paint.
 */
#include "GL/Dialogs/COpenGLIntTheme.h"

#include <GL/gl.h>

#include <vector>

#include "GL/Displays/SceneDrawing.h"

void COpenGLIntTheme::paint() {
  if (!hasContext() || !stops_ || stops_->empty()) return;
  const std::vector<ThemeColour> texels = themeTexels(*stops_);
  std::vector<float> table;
  // One float per component, colour after colour, the layout the texture call reads.
  for (const ThemeColour& c : texels)
    for (const double v : c) table.push_back(static_cast<float>(v));
  const GLuint texture = makeColourScaleTexture(table.data(), static_cast<int>(texels.size()));
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  glTranslated(0.0, 0.0, -15.0);
  drawFramedColourBar(1.0, 6.4, 0.05);  // framed in the colour left current (white by default)
  glPopMatrix();
  glDeleteTextures(1, &texture);
}
