/*
 * Turns each toolbox button into a change of the shared camera or preview, and keeps a map of
 * which buttons show pressed. Projection and Flat exclude each other, as do Translation, Rotation
 * and Zoom, while Wire follows the preview's wire-frame value. updateButtons rebuilds the same
 * pressed states from the camera and preview modes, so changes made elsewhere can be shown. When
 * the preview, sample or camera is absent, the steps that need it are skipped and the pressed
 * states are still set.
 */
#include "Dialogs/SampleTools_dlg.h"

#include "Dialogs/SamplePreview.h"
#include "Options/ViewTransform.h"
#include "Sample/quivex_sample.h"

const std::vector<ToolboxButton>& SampleTools_dlg::buttons() {
  static const std::vector<ToolboxButton> list = {
      {Projection, "Projection", "Projection"},
      {Flat, "Flat", "Flat"},
      {Wire, "Wire", "Wire"},
      {Translation, "Translation", "Translation"},
      {Rotation, "Rotation", "Rotation"},
      {Zoom, "Zoom", "Zoom"},
      {Reset, "Reset", "Reset"},
  };
  return list;
}

void SampleTools_dlg::placement(bool hasParent, int parentLeft, int parentTop, int toolboxWidth, int& x, int& y) {
  if (!hasParent) {
    x = 60;
    y = 80;
    return;
  }
  // For example, a parent at left 500 and a toolbox 120 wide give x = 380.
  x = parentLeft - toolboxWidth;
  y = parentTop;
}

SampleTools_dlg::SampleTools_dlg(SamplePreview* preview, const quivex_sample* sample, ViewTransform* camera)
    : preview_(preview), sample_(sample), camera_(camera) {}

// With no sample or no oct-tree the size is 0, so Flat and Reset then put the eye's depth
// translation at 0.
double SampleTools_dlg::octTreeSize() const { return sample_ && sample_->tree ? sample_->tree->size() : 0.0; }

void SampleTools_dlg::repaint() {
  if (preview_) preview_->repaint();
}

// The new view shows the whole sample, whatever its size against the oct-tree's cell.
void SampleTools_dlg::frame() {
  // Without a preview or a camera the view is only repainted, not framed.
  if (preview_ && camera_)
    preview_->frameSample();
  else
    repaint();
}

void SampleTools_dlg::onButton(int id) {
  switch (id) {
    case Projection:
      if (camera_) camera_->projectionMode = 0;
      repaint();
      pressed_[Flat] = false;
      pressed_[Projection] = true;
      break;
    case Flat:
      if (camera_) {
        // A second press of Flat while already in mode 1 cycles the axis 0, 1, 2, 0. The first
        // press starts at axis 0 with the eye at half the tree size, so a size of 10 gives 5.
        if (camera_->projectionMode == 1) {
          camera_->orthographicView = (camera_->orthographicView + 1) % 3;
        } else {
          camera_->projectionMode = 1;
          camera_->orthographicView = 0;
          camera_->eyeTranslation[2] = octTreeSize() * 0.5;
        }
      }
      frame();
      pressed_[Projection] = false;
      pressed_[Flat] = true;
      break;
    case Wire:
      // Only the wire-frame values 0 and 1 are toggled. Any other value is left unchanged and
      // shows unpressed.
      if (preview_ && (preview_->wireFrame() == 0 || preview_->wireFrame() == 1)) {
        preview_->setWireFrame(1 - preview_->wireFrame());
        repaint();
      }
      pressed_[Wire] = preview_ && preview_->wireFrame() == 1;
      break;
    case Translation:
    case Rotation:
    case Zoom:
      if (camera_) camera_->leftButtonAction = id == Translation ? MousePan : id == Rotation ? MouseRotate : MouseZoom;
      pressed_[Translation] = id == Translation;
      pressed_[Rotation] = id == Rotation;
      pressed_[Zoom] = id == Zoom;
      break;
    case Reset:
      if (camera_) {
        camera_->reset();
        // After the camera's own reset, the eye depth becomes the tree size divided by 1.5, so a
        // size of 3 gives 2.
        camera_->eyeTranslation[2] = octTreeSize() / 1.5;
      }
      frame();
      break;
    default:
      break;
  }
}

void SampleTools_dlg::updateButtons() {
  if (!preview_ || !sample_) return;
  if (camera_) {
    const int mode = camera_->leftButtonAction;
    // Values outside 0 to 2 leave the three mouse buttons as they were, and projection modes other
    // than 0 and 1 do the same for Projection and Flat.
    if (mode >= 0 && mode <= 2) {
      pressed_[Translation] = mode == MousePan;
      pressed_[Rotation] = mode == MouseRotate;
      pressed_[Zoom] = mode == MouseZoom;
    }
    if (camera_->projectionMode == 0 || camera_->projectionMode == 1) {
      pressed_[Flat] = camera_->projectionMode == 1;
      pressed_[Projection] = camera_->projectionMode == 0;
    }
  }
  pressed_[Wire] = preview_->wireFrame() == 1;
}

bool SampleTools_dlg::isPressed(int id) const {
  const auto it = pressed_.find(id);
  // An id never set reads as not pressed.
  return it != pressed_.end() && it->second;
}
