#include "Displays/Display_Intensity.h"

#include <algorithm>
#include <cmath>

#include "Displays/CameraSteps.h"
#include "Displays/DisplayKind.h"
#include "Displays/IntensityImage.h"
#include "Options/DisplaySettings.h"

Display_Intensity::Display_Intensity(DisplaySettings* settings, IntensityImage* image, int width, int height)
    : Display3D(DisplayKind::IntensityScans, settings, width, height),
      intensity_(&settings->intensity),
      image_(image) {
  ViewTransform& view = camera();
  view.projectionMode = 0;
  view.reset();
  if (image_) {
    const IntensityImageRecord& grid = image_->image();
    view.rotationCentre[0] = grid.firstMax;
    view.rotationCentre[1] = grid.secondMax;
    view.rotationCentre[2] = 0.0;
    view.eyeTranslation[2] = 12.0 * std::max(std::fabs(grid.firstMax - grid.firstMin),
                                             std::fabs(grid.secondMax - grid.secondMin));
  }
  update();
}

void Display_Intensity::update() {
  surface_.clear();
  if (image_) image_->buildSurfaceMesh(surface_);
}

void Display_Intensity::exportData(const std::string& path, char code) {
  if (image_) image_->exportTo(path, code);
}

void Display_Intensity::copyDataToClipboard(std::string& clipboardText) {
  if (image_) image_->writeText(clipboardText);
}

void Display_Intensity::OnMouseWheel(unsigned /*flags*/, int delta, PixelPoint /*point*/,
                                     const PixelRect& /*viewRect*/) {
  ViewTransform& view = camera();
  view.eyeTranslation[2] = intensityWheelDistance(view.eyeTranslation[2], delta, view.wheelSensitivity);
}

double intensityWheelDistance(double distance, int delta, double wheelStep) {
  const int notches = delta / -120;
  return distance + notches * wheelStep * distance / 200;
}
