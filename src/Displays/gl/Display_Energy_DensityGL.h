#pragma once
// The OpenGL drawing of the energy-density display: the flat map or profile as a
// textured mesh over the view's width.

#include "Displays/Display_Energy_Density.h"

class Display_Energy_DensityGL : public Display_Energy_Density {
 public:
  using Display_Energy_Density::Display_Energy_Density;

  // Draws into target.gl; nothing without a usable surface. The 3-D mode ("Projection")
  // clears to white only: its camera and sample drawing are the 3-D displays' shared
  // pieces.
  void draw(DrawTarget& target) override;
};
