#pragma once
// What an OpenGL display draws through: a window's context or an off-screen one.
// No OpenGL declaration here: the displays issue their GL calls themselves once the
// surface is current, and the windowing layer owns contexts and buffers.

#include <cstdint>
#include <vector>

class GLSurface {
 public:
  virtual ~GLSurface() = default;

  // Makes the surface's context current on the GUI thread; false when there is no
  // usable context (the display then draws nothing). Called before every drawing,
  // since dialog previews make their own contexts current in between.
  virtual bool makeCurrent() = 0;
  // Shows what was drawn. Displays call it after drawing; an off-screen surface
  // keeps the picture, so a copy can read it afterwards.
  virtual void swapBuffers() = 0;
  // The picture last drawn, width x height RGBA bytes in OpenGL's row order (row 0 at
  // the bottom). Never reads the front buffer, which shows black under a virtual
  // display. False when nothing can be read.
  virtual bool readPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
};
