#pragma once
// The wx window of the microscope dialog, with its toolbox as a column of buttons
// inside it, left of the scan-point preview (a separate toolbox window gets no input
// while its host runs modal under GTK), and the settings beside the preview.

#include <memory>

#include "Dialogs/MicroTools_dlg.h"
#include "Dialogs/Micro_Dlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsPreviews.h"

class WxMicroscopeDialog : public WxSettingsDialog {
 public:
  WxMicroscopeDialog(wxWindow* parent, simulation_* simulation, ViewTransform& camera, int* wizardMode);
  ~WxMicroscopeDialog() override;

  Micro_Dlg& model() { return dialog_; }
  MicroTools_dlg& tools() { return *tools_; }
  wxWindow* previewWindow() const { return previewWindow_; }
  // For the preview's mouse: the pointer's position shown, or a point added.
  void setCursorPosition(double x, double y, double z) {
    update([&] { dialog_.setCursorPosition(x, y, z); });
  }
  bool addScanPoint(const ScanPosition& point) {
    bool added = false;
    update([&] { added = dialog_.addScanPointIfInside(point); });
    return added;
  }

 protected:
  void onControl(int id) override;

 private:
  wxSizer* settingsColumn();
  wxSizer* toolStrip();
  void showToolStates();

  Micro_Dlg dialog_;
  std::unique_ptr<ScanPointPreview> preview_;
  std::unique_ptr<MicroTools_dlg> tools_;
  wxWindow* previewWindow_ = nullptr;
};

int showWxMicroscopeSettings(wxWindow* parent, simulation_* simulation, ViewTransform& camera, int* wizardMode);

// The modal help of the scan-point file, "Help : Import Scan Points ".
void showScanPointsHelp(wxWindow* parent);
