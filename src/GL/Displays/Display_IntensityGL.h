#pragma once
// The OpenGL drawing of the intensity map: the surface textured by the colour scale,
// an optional wire frame over it, and the scale's legend at the right.

#include "Displays/Display_Intensity.h"

class Display_IntensityGL : public Display_Intensity {
 public:
  using Display_Intensity::Display_Intensity;

  // Draws into target.gl at the surface's size; nothing without a usable surface.
  void draw(DrawTarget& target) override;
};
