/*
 * Implements the shared preview control. The context calls keep the font in step with hasContext_.
 * OnSize clamps and stores the size, and sets a 45-degree perspective only when a context exists.
 * The wheel zooms the host camera and asks for a redraw.
 */
#include "GL/Dialogs/COpenGLStatic.h"

#include <GL/gl.h>

#include <algorithm>

#include "Displays/CameraSteps.h"

void COpenGLStatic::contextCreated() {
  hasContext_ = true;
  initOpenGL();
  font_.build(0, 254);
}

void COpenGLStatic::contextDestroyed() {
  // The font lists are released only if contextCreated built them.
  if (hasContext_) font_.release();
  hasContext_ = false;
}

void COpenGLStatic::initOpenGL() {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glDepthFunc(GL_LEQUAL);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 100.0f);
}

void COpenGLStatic::OnSize(int width, int height) {
  // The size is kept even without a context, so that later painting uses it.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (!hasContext_) return;
  glViewport(0, 0, width_, height_);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(perspectiveMatrix(45.0, viewAspect(width_, height_), 1.0, 400.0).data());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

bool COpenGLStatic::OnMouseWheel(int delta, PixelPoint point, const PixelRect& clientRect) {
  if (!camera_ || !previewWheel(*camera_, delta, point, clientRect)) return false;
  requestRedraw();
  return true;
}
