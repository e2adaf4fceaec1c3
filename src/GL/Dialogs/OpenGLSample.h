#pragma once
// The sample preview of the sample and distributions dialogs: the sample's regions and
// objects, a scale cross and, for the distributions dialog, the energy volume being set
// up. The mouse turns, pans and zooms the host's camera.

#include <memory>

#include "Dialogs/PreviewMeshes.h"
#include "GL/Dialogs/COpenGLStatic.h"

class OptionsDistributions;
class SampleObject;
class quivex_sample;

class OpenGLSample : public COpenGLStatic {
 public:
  // All three belong to the host and outlive the control; any may be null. A camera is
  // reset (the host's own record: the distributions dialog passes the main view's), and
  // with a sample aimed at it (frameSample).
  OpenGLSample(ViewTransform* camera, const quivex_sample* sample, OptionsDistributions* toolData);
  ~OpenGLSample() override;

  // Stores the view target, clears the highlight, applies the control's own
  // projection (when the host's context is current) and redraws.
  void setViewTarget(double x, double y, double z, double extent);
  // Aims the camera at the whole sample (its objects, else its substrate) for the
  // control's size, and redraws. The constructor does it too.
  void frameSample();
  // The energy volume of the tool data as the preview object; redraws.
  void updateToolPreview();

  void paint() override;
  void OnLButtonDown(unsigned flags, int x, int y) override;
  void OnRButtonDown(unsigned flags, int x, int y) override;
  void OnLButtonUp(unsigned flags, int x, int y) override;
  void OnRButtonUp(unsigned flags, int x, int y) override;
  void OnMouseMove(unsigned flags, int x, int y) override;

  // Display switches, set by the hosts.
  bool showRegions = true;
  bool showObjects = false;
  bool showAxes = true;
  bool wireFrame = false;
  int highlightedRegion = -1;

  const SampleObject* previewObject() const { return preview_.get(); }
  const double* viewTarget() const { return target_; }
  // The meshes the round objects are drawn from.
  const PreviewMeshes& meshes() const { return meshes_; }
  double viewExtent() const { return extent_; }

 private:
  void applyOwnProjection() const;
  void drawScaleCross() const;

  OptionsDistributions* toolData_;
  const quivex_sample* sample_;
  double target_[3] = {0.0, 0.0, 0.0};
  double extent_ = 0.0;
  int lastX_ = 0;
  int lastY_ = 0;
  int previewKind_ = -1;
  std::unique_ptr<SampleObject> preview_;
  PreviewMeshes meshes_;
};
