// "ADF Sensor Settings" (246).
#include <wx/sizer.h>

#include "Dialogs/ADFSetDlg.h"
#include "Dialogs/wx/WxFieldDialog.h"
#include "Dialogs/wx/WxSettingsDialogs.h"

namespace {

class WxADFSetDlg : public WxFieldDialog {
 public:
  // Each check and edit gets a binding to a field of dlg_.controls, so pushControls and
  // pullControls copy values between the window and the presenter in both directions.
  WxADFSetDlg(wxWindow* parent, OptionsADFSet& adf, simulation_* simulation)
      : WxFieldDialog(parent, "ADF Sensor Settings"), dlg_(adf, simulation) {
    using D = ADFSetDlg;
    auto& c = dlg_.controls;
    auto* top = new wxBoxSizer(wxVERTICAL);
    addCheck(this, top, D::kEnabledId, "Enable ADF Sensor", &c.enabled);
    addCheck(this, top, D::kKeepAnglesId, "Keep trajectories angle to allow post-simulation recalculation",
             &c.keepAngles);
    addEdit(this, top, D::kMaxKeptAnglesId, "Maximum number of points used when keeping angles (0 = infinite)",
            &c.maxKeptAngles);
    addEdit(this, top, D::kEfficiencyId, "Detector Quantum Efficiency (%)", &c.efficiencyPercent);
    addEdit(this, top, D::kMinAngleId, "Min Angle (mrad)", &c.minAngleMrad);
    addEdit(this, top, D::kMaxAngleId, "Max Angle (mrad)", &c.maxAngleMrad);
    addDefaultsRow(top, dlg_);
    // OK runs dlg_.ok(), and the modal loop ends with wxID_OK only when that outcome is accepted.
    finishLayout(top, [this] { return dlg_.ok(); });
  }

 private:
  // The bindings hold pointers into this member, so it has to live exactly as long as the window.
  ADFSetDlg dlg_;
};

}  // namespace

// Returns 0 when the dialog ends with OK and 1 otherwise.
int runADFSettingsDialog(wxWindow* parent, OptionsADFSet& adf, simulation_* simulation) {
  WxADFSetDlg dialog(parent, adf, simulation);
  return runSettingsDialog(dialog);
}
