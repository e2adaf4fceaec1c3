#pragma once
// The part of the 3-D sample preview the sample dialogs steer: wire frame,
// highlighted region, view target and repaint. The preview control implements it.
#include "Geometry/Vector3.h"

class SamplePreview {
 public:
  virtual ~SamplePreview() = default;
  virtual int wireFrame() const = 0;
  virtual void setWireFrame(int value) = 0;
  virtual void setHighlightedRegion(int regionId) = 0;
  virtual void setViewTarget(const Vector3& target, double extent) = 0;
  // Re-applies the camera's projection after the sample changed.
  virtual void applyProjection() = 0;
  virtual void repaint() = 0;
  // Aims the camera at the whole sample and repaints.
  virtual void frameSample() = 0;
};
