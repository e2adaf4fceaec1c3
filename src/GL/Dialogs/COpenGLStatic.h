#pragma once
// The base of the dialogs' small 3-D pictures. It draws into the OpenGL context its
// host window made current, and decides what the mouse does; the host owns the window
// and context, swaps after paint, captures the mouse and forwards its events here.

#include <functional>

#include "Displays/Canvas2D.h"
#include "GL/Displays/OutlineFont.h"

class ViewTransform;

class COpenGLStatic {
 public:
  // camera is the host's record and outlives the control; null for the theme strip.
  explicit COpenGLStatic(ViewTransform* camera) : camera_(camera) {}
  virtual ~COpenGLStatic() = default;
  COpenGLStatic(const COpenGLStatic&) = delete;
  COpenGLStatic& operator=(const COpenGLStatic&) = delete;

  // Once the host's context exists and is current: GL state and the font (codes 0 to
  // 254). Without this call (no usable context) the host skips painting.
  void contextCreated();
  // The context is about to go: frees the font lists (the context is current).
  void contextDestroyed();
  bool hasContext() const { return hasContext_; }

  virtual void initOpenGL();
  // Stores the size (a height of 0 as 1) and sets a plain 45 degree projection.
  void OnSize(int width, int height);
  // The wheel zooms the camera by whole notches when point lies in clientRect; true
  // when it did (the host redraws).
  bool OnMouseWheel(int delta, PixelPoint point, const PixelRect& clientRect);

  // Draws the picture into the current context; the host swaps afterwards.
  virtual void paint() {}
  // Mouse from the host, in client pixels. The host captures the mouse on a press and
  // releases it on a release.
  virtual void OnLButtonDown(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnLButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnRButtonDown(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnRButtonUp(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnMouseMove(unsigned /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnMouseLeave() {}

  // Set by the host: repaint now.
  std::function<void()> redraw;

  ViewTransform* camera() const { return camera_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const OutlineFont& font() const { return font_; }

 protected:
  void requestRedraw() const {
    if (redraw) redraw();
  }

 private:
  ViewTransform* camera_;
  int width_ = 1;
  int height_ = 1;
  bool hasContext_ = false;
  OutlineFont font_;
};
