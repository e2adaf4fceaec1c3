#pragma once
// The display preferences of the views: camera, display, intensity and graph
// settings. Engine code: the console builds one for every intensity export.

#include "Options/OptionsDisplay.h"
#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Options/ViewTransform.h"

class DisplaySettings {
 public:
  // Reset values, then the display, graph, intensity and theme defaults files from the
  // settings folder (a group whose file is missing or damaged is reset). Without a
  // saved theme, the maps' colour scale is a rainbow.
  DisplaySettings();

  ViewTransform viewTransform;
  OptionsDisplay display;
  OptionsIntensity intensity;
  OptionsGraph graph;
};
