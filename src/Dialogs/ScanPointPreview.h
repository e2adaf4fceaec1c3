#pragma once
// What the microscope dialog and its toolbox ask of the scan-point preview drawn
// beside them. The windowing layer gives the real canvas; without one, nothing is
// drawn.

class ScanPointPreview {
 public:
  virtual ~ScanPointPreview() = default;
  virtual void redraw() {}
  // Highlights the next region of the sample.
  virtual void showNextRegion() {}
  // Aims the camera at the scan points and the sample, along the current axis.
  virtual void frameView() {}
  // Whether the mouse places points in the microscope's scan plane.
  virtual void setPlaneLock(bool /*locked*/) {}
};
