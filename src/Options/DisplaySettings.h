#pragma once
// The display preferences of the views: camera, display, intensity and graph
// settings. Engine code: the console builds one for every intensity export.

#include "Options/OptionsDisplay.h"
#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Options/ViewTransform.h"

class DisplaySettings {
 public:
  // Reset values, then the display, graph and intensity defaults files from the
  // settings folder (a group whose file is missing or damaged is reset). The
  // intensity theme keeps its reset value: only the theme dialog loads one.
  DisplaySettings();

  ViewTransform viewTransform;
  OptionsDisplay display;
  OptionsIntensity intensity;
  OptionsGraph graph;
};
