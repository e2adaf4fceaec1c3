#include "Options/DisplaySettings.h"

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"

namespace {
// The colour scale of a map before any theme was saved: dark blue through cyan, yellow
// and red, so that "Rainbow" shows one (the reset theme runs from black to white).
OptionsIntensityTheme rainbowTheme() {
  OptionsIntensityTheme theme;
  theme.colourStops = {{0, {0.0, 0.0, 0.56}},  {4, {0.0, 0.0, 1.0}},  {12, {0.0, 1.0, 1.0}},
                       {19, {1.0, 1.0, 0.0}}, {27, {1.0, 0.0, 0.0}}, {31, {0.5, 0.0, 0.0}}};
  theme.themeName = "Rainbow";
  return theme;
}
}  // namespace

DisplaySettings::DisplaySettings() {
  loadDefaultsOrReset(display, DisplayDefaultsFiles::kDisplay);
  loadDefaultsOrReset(graph, DisplayDefaultsFiles::kGraph);
  loadDefaultsOrReset(intensity, DisplayDefaultsFiles::kDisplayIntensity);
  // The intensity block holds no theme: the theme saved as the default, if any, is the
  // one the maps start with.
  if (!loadDefaultsOrReset(intensity.theme, DisplayDefaultsFiles::kIntensityTheme)) intensity.theme = rainbowTheme();
}
