/*
 * Builds the two OpenGL previews for the settings dialogs: the scan-point picker over a
 * Micro_Dlg's working sample, points, settings and camera, and the distribution view over a
 * Distribution_Dlg. Each control is owned by a canvas window created on the parent. A small
 * adapter holding a reference to that control is returned beside the canvas and must not outlive
 * it. The scan-point control's callbacks go through the WxMicroscopeDialog host when the parent is
 * one, and otherwise straight to the Micro_Dlg.
 */
#include "Dialogs/wx/WxSettingsPreviews.h"

#include <wx/msgdlg.h>

#include "Dialogs/gl/COpenGLScanMicro.h"
#include "Dialogs/gl/OpenGLSample.h"
#include "Dialogs/wx/WxMicroscopeDialog.h"
#include "Dialogs/wx/WxPreviewCanvas.h"

namespace {

class ScanMicroPreview : public ScanPointPreview {
 public:
  explicit ScanMicroPreview(COpenGLScanMicro& control) : control_(control) {}
  void redraw() override {
    // redraw is an optional callback; while it is empty nothing is drawn.
    if (control_.redraw) control_.redraw();
  }
  void showNextRegion() override { control_.showNextRegion(); }

 private:
  COpenGLScanMicro& control_;
};

class SampleDistributionPreview : public DistributionPreview {
 public:
  explicit SampleDistributionPreview(OpenGLSample& control) : control_(control) {}
  void aim(double x, double y, double z, double extent) override { control_.setViewTarget(x, y, z, extent); }
  void rebuildVolume() override { control_.updateToolPreview(); }

 private:
  OpenGLSample& control_;
};

// The window's edits follow the working copies through the host's update, which
// copies the widgets in and out around the change.
void connectToDialog(COpenGLScanMicro& control, wxWindow* parent, Micro_Dlg& dialog) {
  // Null when the parent is some other window; each lambda then falls back to the Micro_Dlg
  // directly.
  auto* host = dynamic_cast<WxMicroscopeDialog*>(parent);
  control.setCursorPosition = [host, &dialog](const ScanPosition& p) {
    if (host)
      host->setCursorPosition(p[0], p[1], p[2]);
    else
      dialog.setCursorPosition(p[0], p[1], p[2]);
  };
  control.addScanPoint = [host, &dialog](const ScanPosition& p) {
    // The host's result, or the dialog's inside-test result, is passed back to the control.
    return host ? host->addScanPoint(p) : dialog.addScanPointIfInside(p);
  };
  control.pointsChanged = [host, &dialog] {
    if (host)
      host->update([&dialog] { dialog.showPointCount(); });
    else
      dialog.showPointCount();
  };
  control.showMessage = [parent](const std::string& text) {
    // Shown modally over the parent, with the control's text as the message.
    wxMessageBox(text, "Error", wxOK | wxICON_EXCLAMATION, parent);
  };
}

}  // namespace

ScanPointPreviewWindow createScanPointPreviewWindow(wxWindow* parent, Micro_Dlg& dialog) {
  // The control keeps pointers into the dialog's working data, so the dialog must outlive the
  // canvas.
  auto control = std::make_unique<COpenGLScanMicro>(&dialog.workingSample(), &dialog.workingPoints(),
                                                    &dialog.working(), &dialog.camera());
  connectToDialog(*control, parent, dialog);
  auto* canvas = new WxOwningPreviewCanvas<COpenGLScanMicro>(parent, std::move(control), kScanPointPreviewId,
                                                             wxSize(420, 400));
  canvas->SetName("openGLScanMicro");
  canvas->SetMinSize(wxSize(420, 400));
  ScanPointPreviewWindow made;
  made.window = canvas;
  // The adapter refers to the control owned by the canvas, which the parent window destroys with
  // its children.
  made.preview = std::make_unique<ScanMicroPreview>(canvas->control());
  return made;
}

DistributionPreviewWindow createDistributionPreviewWindow(wxWindow* parent, Distribution_Dlg& dialog) {
  auto control = std::make_unique<OpenGLSample>(&dialog.camera(), &dialog.sample(), &dialog.working());
  auto* canvas = new WxOwningPreviewCanvas<OpenGLSample>(parent, std::move(control), kDistributionPreviewId,
                                                         wxSize(320, 245));
  canvas->SetName("openGLSample");
  canvas->SetMinSize(wxSize(320, 245));
  DistributionPreviewWindow made;
  made.window = canvas;
  made.preview = std::make_unique<SampleDistributionPreview>(canvas->control());
  return made;
}
