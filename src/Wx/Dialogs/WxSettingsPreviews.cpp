/*
 * Builds the OpenGL previews for the microscope and distributions dialogs and wraps each control
 * in the small steering interface those dialogs call. The scan-point control is made over the
 * dialog's working sample, points, settings and camera. Its callbacks are wired to the dialog, or
 * to a hosting WxMicroscopeDialog when the parent is one. A canvas that owns the control then
 * takes it. The distribution preview comes from createSamplePreview and is cast back to its owning
 * canvas to reach the OpenGLSample inside. Each adapter keeps a reference into its canvas's
 * control, so it is only usable while that window lives.
 */
#include "Wx/Dialogs/WxSettingsPreviews.h"

#include <wx/cursor.h>
#include <wx/image.h>

#include <cmath>

#include "Base/Constants.h"
#include "GL/Dialogs/COpenGLScanMicro.h"
#include "GL/Dialogs/OpenGLSample.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxMicroscopeDialog.h"
#include "Wx/Dialogs/WxPreviewCanvas.h"
#include "Wx/Dialogs/WxSamplePreviewSlot.h"

namespace {

class ScanMicroPreview : public ScanPointPreview {
 public:
  explicit ScanMicroPreview(COpenGLScanMicro& control) : control_(control) {}
  void redraw() override {
    // The redraw callback can be empty, so it is called only when set.
    if (control_.redraw) control_.redraw();
  }
  void showNextRegion() override { control_.showNextRegion(); }
  void frameView() override { control_.frameView(); }
  void setPlaneLock(bool locked) override { control_.setPlaneLock(locked); }

 private:
  COpenGLScanMicro& control_;
};

class SampleDistributionPreview : public DistributionPreview {
 public:
  explicit SampleDistributionPreview(OpenGLSample& control) : control_(control) {}
  // Moves the view target to (x, y, z) with the given extent, then reframes the sample view.
  void aim(double x, double y, double z, double extent) override {
    control_.setViewTarget(x, y, z, extent);
    control_.frameSample();
  }
  void rebuildVolume() override { control_.updateToolPreview(); }

 private:
  OpenGLSample& control_;
};

// The window's edits follow the working copies through the host's update, which
// copies the widgets in and out around the change.
void connectToDialog(COpenGLScanMicro& control, wxWindow* parent, Micro_Dlg& dialog) {
  // Null when the parent is not a WxMicroscopeDialog; every callback then goes straight to the
  // dialog.
  auto* host = dynamic_cast<WxMicroscopeDialog*>(parent);
  // The lambdas keep a reference to dialog, so the dialog has to outlive the control.
  control.setCursorPosition = [host, &dialog](const ScanPosition& p) {
    if (host)
      host->setCursorPosition(p[0], p[1], p[2]);
    else
      dialog.setCursorPosition(p[0], p[1], p[2]);
  };
  control.addScanPoint = [host, &dialog](const ScanPosition& p) {
    // Returns whichever path's answer applies, so the control gets a result either way.
    return host ? host->addScanPoint(p) : dialog.addScanPointIfInside(p);
  };
  control.pointsChanged = [host, &dialog] {
    if (host)
      host->update([&dialog] { dialog.showPointCount(); });
    else
      dialog.showPointCount();
  };
  // Captures only parent, so the control's errors show in an error box over the dialog's window.
  control.showMessage = [parent](const std::string& text) {
    showErrorBox(text, "Error", parent);
  };
}

// The pointer over the scan-point preview: a scan point's mark (a red ring and cross),
// its middle the hot spot.
wxCursor scanPointCursor() {
  // Starts all white; only the red marks stay visible once white becomes the mask.
  constexpr int kSize = 32, kMiddle = 15;
  wxImage image(kSize, kSize);
  image.SetRGB(wxRect(0, 0, kSize, kSize), 255, 255, 255);
  const auto dot = [&image](int x, int y) {
    // Drops any mark that would fall outside the 32x32 image.
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) image.SetRGB(x, y, 200, 0, 0);
  };
  // 96 steps round a ring of radius 7; k=24 gives a=pi/2 and a dot at (15, 22). Neighbouring steps
  // may round to the same pixel, which is simply painted twice.
  for (int k = 0; k < 96; ++k) {
    const double a = k * 2.0 * MathConstants::kPi / 96;
    dot(kMiddle + static_cast<int>(std::lround(7 * std::cos(a))),
        kMiddle + static_cast<int>(std::lround(7 * std::sin(a))));
  }
  // Arms reach 11 pixels each way, from 4 to 26, well past the ring.
  for (int d = -11; d <= 11; ++d) {
    dot(kMiddle + d, kMiddle);
    dot(kMiddle, kMiddle + d);
  }
  image.SetMaskColour(255, 255, 255);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, kMiddle);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, kMiddle);
  return wxCursor(image);
}

}  // namespace

ScanPointPreviewWindow createScanPointPreviewWindow(wxWindow* parent, Micro_Dlg& dialog) {
  auto control = std::make_unique<COpenGLScanMicro>(&dialog.workingSample(), &dialog.workingPoints(),
                                                    &dialog.working(), &dialog.camera());
  connectToDialog(*control, parent, dialog);
  // The canvas takes ownership of the control, and as a child window the canvas is destroyed with
  // parent.
  auto* canvas = new WxOwningPreviewCanvas<COpenGLScanMicro>(parent, std::move(control), kScanPointPreviewId,
                                                             wxSize(420, 400));
  canvas->SetName("openGLScanMicro");
  canvas->SetCursor(scanPointCursor());
  canvas->SetMinSize(wxSize(420, 400));
  ScanPointPreviewWindow made;
  made.window = canvas;
  // Refers to the canvas's control, so it is valid only while the canvas exists.
  made.preview = std::make_unique<ScanMicroPreview>(canvas->control());
  return made;
}

DistributionPreviewWindow createDistributionPreviewWindow(wxWindow* parent, Distribution_Dlg& dialog) {
  SamplePreviewSetup setup;
  setup.camera = &dialog.camera();
  setup.sample = &dialog.sample();
  setup.distributions = &dialog.working();
  setup.windowText = "openGLSample";
  setup.id = kDistributionPreviewId;
  const SamplePreviewWindow sample = createSamplePreview(parent, setup);
  DistributionPreviewWindow made;
  made.window = sample.window;
  made.samplePreview = sample.preview;
  // A reference dynamic_cast throws std::bad_cast if createSamplePreview made another window type.
  auto& canvas = dynamic_cast<WxOwningPreviewCanvas<OpenGLSample>&>(*sample.window);
  made.preview = std::make_unique<SampleDistributionPreview>(canvas.control());
  return made;
}
