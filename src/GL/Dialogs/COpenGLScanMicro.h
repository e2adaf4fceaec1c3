#pragma once
// The scan-point layout of the microscope dialog: the sample box and regions seen
// along an axis, the scan points as beam circles, and the tools that place and remove
// points with the mouse.

#include <cstddef>
#include <functional>
#include <string>

#include "Dialogs/PreviewGeometry.h"
#include "GL/Dialogs/COpenGLStatic.h"

class OptionsMicroscope;

class COpenGLScanMicro : public COpenGLStatic {
 public:
  // Tool codes: the camera's left-button mode.
  enum Tool { SinglePoint = 8, Line = 16, Area = 32, Delete = 64 };

  // All belong to the microscope dialog and outlive the control; the control edits
  // positions.
  COpenGLScanMicro(const quivex_sample* sample, ScanPositions* positions, const OptionsMicroscope* microscope,
                   ViewTransform* camera);

  // "Change View": highlights the next region in id order.
  void showNextRegion();
  bool addScanPointIfInside(double x, double y, double z);
  // Whether new points are locked to the microscope's scan plane.
  void setPlaneLock(bool locked) { planeLocked_ = locked; }
  bool planeLocked() const { return planeLocked_; }
  // Aims the camera at the scan points and the sample's objects, seen along the
  // camera's orthographic axis, for the control's size.
  void frameView();
  // The radius a scan point's circle is drawn with: the beam's, but never below a few
  // pixels, so that points stay visible however far the view is zoomed out.
  double markerRadius() const;
  // Above this many scan points each is drawn as a dot, not a circle and a cross.
  static constexpr std::size_t kMostMarkedScanPoints = 20000;

  void paint() override;
  void OnLButtonDown(unsigned flags, int x, int y) override;
  void OnLButtonUp(unsigned flags, int x, int y) override;
  void OnRButtonDown(unsigned flags, int x, int y) override;
  void OnRButtonUp(unsigned flags, int x, int y) override;
  void OnMouseMove(unsigned flags, int x, int y) override;
  void OnMouseLeave() override;

  // Micro_Dlg::setCursorPosition: the world point under the pointer, (0, 0, 0) on leave.
  std::function<void(const ScanPosition&)> setCursorPosition;
  // Adds a single point for the host, which does the inside test; without it the
  // control adds inside the tree itself.
  std::function<bool(const ScanPosition&)> addScanPoint;
  // After a line, area or delete tool changed the list.
  std::function<void()> pointsChanged;
  // Tells the user why a drag added nothing.
  std::function<void(const std::string&)> showMessage;

  int highlightedRegion() const { return highlightedRegion_; }
  bool dragging() const { return dragging_; }
  ScanPosition worldAt(int x, int y) const;

 private:
  ScanPlane plane() const;
  void applyTool(int tool);
  void drawScanPoints() const;
  void drawRubberBand() const;
  void drawTicks() const;

  ScanPositions* positions_;
  const quivex_sample* sample_;
  const OptionsMicroscope* microscope_;
  int highlightedRegion_ = -1;
  int currentRegion_ = -1;
  bool planeLocked_ = false;
  int lastX_ = 0, lastY_ = 0;
  PixelPoint bandStart_, bandEnd_;
  bool dragging_ = false;
};
