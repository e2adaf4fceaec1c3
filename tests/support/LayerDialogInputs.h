#pragma once
// What the layer dialog edits in place, as the settings menu hands it over: the
// simulator, a sample, its options, the camera and a user layer library in a
// temporary folder.
#include "Options/ViewTransform.h"
#include "Options/simulation_options.h"
#include "Models/Region_Library.h"
#include "Sample/quivex_sample.h"
#include "Simulation/quivex_simulator.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"

struct LayerDialogInputs {
  RecordingUI ui;
  quivex_simulator simulator{&ui, false};
  quivex_sample sample;
  simulation_options options;
  ViewTransform camera;
  TempDir folder;
  Region_Library library{folder.file("UserLayers.txt")};
  int wizardMode = 0;
};
