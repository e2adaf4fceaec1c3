#pragma once
// The OpenGL drawing of the energy-density display: the flat map or profile as a
// textured mesh over the view's width, or the lit surface of equal energy in the
// sample.

#include "Displays/Display_Energy_Density.h"

class Display_Energy_DensityGL : public Display_Energy_Density {
 public:
  using Display_Energy_Density::Display_Energy_Density;

  // Draws into target.gl; nothing without a usable surface.
  void draw(DrawTarget& target) override;

 private:
  void drawIsoSurfaceScene();
};
