// "ADF Sensor Settings" (246).
#include <wx/sizer.h>

#include "Dialogs/ADFSetDlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"

namespace {

// Builds the window only: each control carries an ADFSetDlg id, and dlg_ is attached to this
// window before any control is made.
class WxADFSetDlg : public WxSettingsDialog {
 public:
  WxADFSetDlg(wxWindow* parent, OptionsADFSet& adf, simulation_* simulation)
      : WxSettingsDialog(parent, ADFSetDlg::kCaption), dlg_(adf, simulation) {
    attach(dlg_);
    using D = ADFSetDlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(check(this, D::IdEnabled, "Enable ADF Sensor"), 0, wxALL, 3);
    top->Add(check(this, D::IdKeepAngles, "Keep trajectories angle to allow post-simulation recalculation"), 0, wxALL,
             3);
    top->Add(editRow(this, D::IdMaxKeptAngles, "Maximum number of points used when keeping angles (0 = infinite)"), 0,
             wxEXPAND | wxALL, 3);
    top->Add(editRow(this, D::IdEfficiency, "Detector Quantum Efficiency (%)"), 0, wxEXPAND | wxALL, 3);
    top->Add(editRow(this, D::IdMinAngle, "Min Angle (mrad)"), 0, wxEXPAND | wxALL, 3);
    top->Add(editRow(this, D::IdMaxAngle, "Max Angle (mrad)"), 0, wxEXPAND | wxALL, 3);
    // The save-defaults id comes from ADFSetDlg and the load-defaults id from the base dialog.
    finishLayout(top, defaultsButtons(D::IdSaveDefaults, IdLoadDefaults));
  }

 private:
  ADFSetDlg dlg_;
};

}  // namespace

// The dialog lives only for this call; the result is whatever runModal returns.
int runADFSettingsDialog(wxWindow* parent, OptionsADFSet& adf, simulation_* simulation) {
  WxADFSetDlg dialog(parent, adf, simulation);
  return dialog.runModal();
}
