#pragma once
// A display seen through its camera in 3-D: a button press keeps the pointer's place,
// a drag with a button down moves the camera by that button's action, and the wheel
// zooms when the pointer is over the view.

#include "Displays/Display.h"

class Display3D : public Display {
 public:
  using Display::Display;

  void OnLButtonDown(unsigned flags, int x, int y) override;
  void OnRButtonDown(unsigned flags, int x, int y) override;
  void OnMouseMove(unsigned flags, int x, int y) override;
  void OnMouseWheel(unsigned flags, int delta, PixelPoint point, const PixelRect& viewRect) override;

  PixelPoint lastMouse() const { return lastMouse_; }

 private:
  PixelPoint lastMouse_;
};
