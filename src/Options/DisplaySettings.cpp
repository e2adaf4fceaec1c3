#include "Options/DisplaySettings.h"

#include "Constants.h"
#include "Options/DefaultsFile.h"

DisplaySettings::DisplaySettings() {
  loadDefaultsOrReset(display, DisplayDefaultsFiles::kDisplay);
  loadDefaultsOrReset(graph, DisplayDefaultsFiles::kGraph);
  loadDefaultsOrReset(intensity, DisplayDefaultsFiles::kDisplayIntensity);
}
