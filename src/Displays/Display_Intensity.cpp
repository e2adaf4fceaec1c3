#include "Displays/Display_Intensity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Displays/CameraSteps.h"
#include "Displays/DisplayKind.h"
#include "Displays/IntensityImage.h"
#include "Displays/ScreenLabels.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsIntensity.h"
#include "Geometry/CTriangle.h"

Display_Intensity::Display_Intensity(DisplaySettings* settings, IntensityImage* image, int width, int height)
    : Display3D(DisplayKind::IntensityScans, settings, width, height),
      intensity_(&settings->intensity),
      image_(image) {
  ViewTransform& view = camera();
  view.projectionMode = intensity_->displayMode == IntensityFlat ? 1 : 0;
  view.reset();
  update();
  frameTheMap();
}

void Display_Intensity::frameTheMap() {
  if (!image_) return;
  // The surface as drawn: heights go into the depth, 100 units per colour range,
  // towards the viewer.
  std::vector<std::array<double, 3>> points;
  for (const auto& triangle : surface_)
    for (const Vector3* p : {&triangle->p0, &triangle->p1, &triangle->p2}) points.push_back({p->x, p->y, p->z * -100.0});
  // The whole scan stays in view, also where its points hold no result.
  const IntensityImageRecord& grid = image_->image();
  if (points.empty() || grid.pointsWithoutResult > 0) {
    points.push_back({grid.firstMin, grid.secondMin, 0.0});
    points.push_back({grid.firstMax, grid.secondMax, 0.0});
  }
  // In the part of the view left of the legend (its labels taken as wide as six
  // digits' worth).
  const int legendLeft = static_cast<int>(legendBox(width(), height(), 0.3, 4.0).left);
  const int room = std::clamp(legendLeft - 8, width() / 2, width());
  frameCameraOnPoints(camera(), points, room, height());
  shiftCameraView(camera(), -(width() - room) / 2.0, height());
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

std::string Display_Intensity::dataRefusal() const { return image_ ? image_->tableRefusal() : std::string(); }

void Display_Intensity::OnMouseWheel(unsigned /*flags*/, int delta, PixelPoint /*point*/,
                                     const PixelRect& /*viewRect*/) {
  ViewTransform& view = camera();
  view.eyeTranslation[2] = intensityWheelDistance(view.eyeTranslation[2], delta, view.wheelSensitivity);
}

double intensityWheelDistance(double distance, int delta, double wheelStep) {
  const int notches = delta / -120;
  return distance + notches * wheelStep * distance / 200;
}
