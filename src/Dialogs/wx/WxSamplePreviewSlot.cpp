#include "Dialogs/wx/WxSamplePreviewSlot.h"

#include "Dialogs/gl/OpenGLSample.h"
#include "Dialogs/wx/WxPreviewCanvas.h"

namespace {

constexpr int kPreviewId = 12686;

// The sample dialogs' steering over the OpenGL sample control.
class SamplePreviewCanvas : public WxOwningPreviewCanvas<OpenGLSample>, public SamplePreview {
 public:
  SamplePreviewCanvas(wxWindow* parent, const SamplePreviewSetup& setup)
      : WxOwningPreviewCanvas<OpenGLSample>(
            parent, std::make_unique<OpenGLSample>(setup.camera, setup.sample, setup.distributions), kPreviewId,
            wxSize(320, 280)) {
    SetName(setup.windowText);
    SetLabel(setup.windowText);
    SetMinSize(wxSize(320, 280));
    control().showObjects = setup.showObjects;
    control().showRegions = setup.showRegions;
  }
  int wireFrame() const override { return wire_; }
  // The dialogs keep the flag as an int; the control draws lines for 1.
  void setWireFrame(int value) override {
    wire_ = value;
    control().wireFrame = value == 1;
  }
  void setHighlightedRegion(int id) override {
    control().highlightedRegion = id;
    repaint();
  }
  void setViewTarget(const Vector3& target, double extent) override {
    control().setViewTarget(target.x, target.y, target.z, extent);
  }
  // The control applies the camera's projection at every paint.
  void applyProjection() override { repaint(); }
  void repaint() override {
    if (control().redraw) control().redraw();
  }

 private:
  int wire_ = 0;
};

}  // namespace

SamplePreviewWindow createSamplePreview(wxWindow* parent, const SamplePreviewSetup& setup) {
  auto* canvas = new SamplePreviewCanvas(parent, setup);
  return {canvas, canvas};
}
