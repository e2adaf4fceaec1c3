/*
 * Makes the sample preview: a canvas that owns an OpenGLSample control and also implements
 * SamplePreview, so the dialogs place the window in their layout and steer the control through
 * that interface. The remaining functions capture the canvas's picture and put it on the clipboard
 * or into a file the host names. previewPicture is their shared first step and reports a failed
 * capture through the host.
 */
#include "Wx/Dialogs/WxSamplePreviewSlot.h"

#include "Dialogs/SampleDialogHost.h"
#include "GL/Dialogs/OpenGLSample.h"
#include "Wx/Dialogs/WxPreviewCanvas.h"
#include "Displays/DisplayAction.h"
#include "Wx/Displays/WxClipboardPicture.h"

namespace {

// The sample dialogs' steering over the OpenGL sample control.
class SamplePreviewCanvas : public WxOwningPreviewCanvas<OpenGLSample>, public SamplePreview {
 public:
  // The same 320 by 280 size serves as the initial size and as the minimum, so sizers never shrink
  // the preview below it.
  SamplePreviewCanvas(wxWindow* parent, const SamplePreviewSetup& setup)
      : WxOwningPreviewCanvas<OpenGLSample>(
            parent, std::make_unique<OpenGLSample>(setup.camera, setup.sample, setup.distributions), setup.id,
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
  // The new highlight shows at once; the other setters wait for the next repaint.
  void setHighlightedRegion(int id) override {
    control().highlightedRegion = id;
    repaint();
  }
  void setViewTarget(const Vector3& target, double extent) override {
    control().setViewTarget(target.x, target.y, target.z, extent);
  }
  // The control applies the camera's projection at every paint.
  void applyProjection() override { repaint(); }
  // redraw is a callable the control may not have yet; an empty one makes this a no-op.
  void repaint() override {
    if (control().redraw) control().redraw();
  }
  void frameSample() override { control().frameSample(); }

 private:
  int wire_ = 0;
};

}  // namespace

// Both fields point at one object, seen as a window and as its steering interface; the parent
// window owns and destroys it.
SamplePreviewWindow createSamplePreview(wxWindow* parent, const SamplePreviewSetup& setup) {
  auto* canvas = new SamplePreviewCanvas(parent, setup);
  return {canvas, canvas};
}

namespace {

// The result is empty when the window is not a WxPreviewCanvas or when capture fails, and the host
// shows the same error in both cases.
std::optional<RgbImage> previewPicture(wxWindow* previewWindow, SampleDialogHost& host) {
  auto* canvas = dynamic_cast<WxPreviewCanvas*>(previewWindow);
  std::optional<RgbImage> picture = canvas ? canvas->capture() : std::nullopt;
  if (!picture) host.showMessage("Cannot create bitmap from display", "Error!");
  return picture;
}

}  // namespace

bool copyPreviewDisplay(wxWindow* previewWindow, SampleDialogHost& host) {
  const std::optional<RgbImage> picture = previewPicture(previewWindow, host);
  // Short-circuits: when capture failed, nothing touches the clipboard and the result is false.
  return picture && copyPreviewPicture(*picture, putPictureOnClipboard);
}

bool exportPreviewDisplay(wxWindow* previewWindow, SampleDialogHost& host) {
  const std::optional<RgbImage> picture = previewPicture(previewWindow, host);
  return picture && exportPreviewPicture(
                        *picture,
                        [&host]() -> std::optional<std::string> {
                          // An empty path from the host's save dialog counts as cancelled and
                          // becomes nullopt, so no file is written.
                          std::string path = host.chooseSaveFile(kBitmapDefaultExtension, kBitmapFileFilter);
                          if (path.empty()) return std::nullopt;
                          return path;
                        },
                        [&host](const std::string& text, const std::string& caption) {
                          host.showMessage(text, caption);
                        });
}

// Returns true for either known id even when the copy or export failed, because the command was
// still consumed. If copyId equals exportId, copy wins.
bool runPreviewPictureCommand(int id, int copyId, int exportId, wxWindow* previewWindow, SampleDialogHost& host) {
  if (id == copyId)
    copyPreviewDisplay(previewWindow, host);
  else if (id == exportId)
    exportPreviewDisplay(previewWindow, host);
  else
    return false;
  return true;
}
