#pragma once
// The intensity map of a scan whose points do not lie on one line, shown as a
// coloured surface. This class holds the surface, the camera set-up, the exports
// and the wheel; the OpenGL library's subclass draws it.

#include "Displays/Display3D.h"
#include "Displays/PointGridMesher.h"

class IntensityImage;
class OptionsIntensity;

class Display_Intensity : public Display3D {
 public:
  // image is the view's and must outlive the display; settings must not be null.
  // The camera looks at the middle of the map from where the map fills the view.
  Display_Intensity(DisplaySettings* settings, IntensityImage* image, int width, int height);

  void update() override;
  // Aims the camera at the map, from where it fills the view in the camera's projection.
  void frameTheMap();
  // '*' a TIFF of a fresh grid, '\n' the text table.
  void exportData(const std::string& path, char code) override;
  void copyDataToClipboard(std::string& clipboardText) override;
  // A map whose points lie on no grid has no table or image.
  std::string dataRefusal() const override;
  // Always zooms, wherever the pointer is.
  void OnMouseWheel(unsigned flags, int delta, PixelPoint point, const PixelRect& viewRect) override;

  const TriangleList& surface() const { return surface_; }
  IntensityImage* image() const { return image_; }
  OptionsIntensity* intensityOptions() const { return intensity_; }

 private:
  OptionsIntensity* intensity_;
  IntensityImage* image_;
  TriangleList surface_;
};

// The wheel's zoom: whole notches of 120 only (a partial one does nothing), each
// moving the eye by step / 200 of its distance, away from the surface when turned
// towards the user.
double intensityWheelDistance(double distance, int delta, double wheelStep);
