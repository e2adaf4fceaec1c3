#pragma once
// What an intensity map shows and how it is scaled; carries its colour theme.

#include <cstdint>

#include "Options/OptionsGroup.h"
#include "Options/OptionsIntensityTheme.h"

enum IntensityDisplayMode : int32_t { IntensityProjection = 0, IntensityFlat = 1 };
enum ScaleColouring : int32_t { ScaleRainbow = 0, ScaleBlackAndWhite = 1 };

class OptionsIntensity : public OptionsGroup {
 public:
  OptionsIntensity() { reset(); }

  // The block does not hold the theme, which has its own files.
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  int32_t intensityType = 0;  // IntensityType
  int32_t displayMode = 0;
  int32_t scaleColouring = 0;
  float scaleMaximum = 0.0f;
  int32_t autoscaleMaximum = 0;
  float scaleMinimum = 0.0f;
  int32_t autoscaleMinimum = 0;
  OptionsIntensityTheme theme;
};
