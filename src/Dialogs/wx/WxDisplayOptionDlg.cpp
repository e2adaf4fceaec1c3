// "Display Options" (152).
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "Dialogs/Display_Option_Dlg.h"
#include "Dialogs/wx/WxFieldDialog.h"
#include "Dialogs/wx/WxSettingsDialogs.h"

namespace {

class WxDisplayOptionDlg : public WxFieldDialog {
 public:
  // Two columns of controls: trajectory and collision settings on the left, sample colouring and
  // mouse settings on the right.
  WxDisplayOptionDlg(wxWindow* parent, OptionsDisplay& display)
      : WxFieldDialog(parent, "Display Options"), dlg_(display) {
    using D = Display_Option_Dlg;
    auto& c = dlg_.controls;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    addCheck(this, left, D::kHighlightId, "Highlight Backscattered Electrons", &c.highlightBackscattered);
    // The field stores the checked button's position in this list, not its id: 0 for Solid Blue up
    // to 3 for Invisible. The opacity edit sits inside the same group box.
    auto* trajectories = addRadioGroup(this, left, "Trajectory Coloration", {1088, 1089, 1090, 1093},
                                       {"Solid Blue", "By Region", "By Energy", "Invisible"}, &c.trajectoryColouring);
    addEdit(trajectories->GetStaticBox(), trajectories, D::kTrajectoryOpacityId, "Opacity:", &c.trajectoryOpacity);
    // Five choices, so c.collisionDisplay ranges from 0 for None to 4 for Inelastic Collisions.
    addRadioGroup(this, left, "Show Collisions", {1082, 1083, 1084, 1094, 1299},
                  {"None", "All Intersections", "Elastic Collision", "Region Intersect", "Inelastic Collisions"},
                  &c.collisionDisplay);
    columns->Add(left, 0, wxALL, 3);
    auto* right = new wxBoxSizer(wxVERTICAL);
    // The same index rule applies here: 2 means WireFrame and 3 means Invisible.
    auto* sample = addRadioGroup(this, right, "Sample Coloration", {1175, 1176, 1177, 1178},
                                 {"Gray", "By Region", "WireFrame", "Invisible"}, &c.sampleColouring);
    addEdit(sample->GetStaticBox(), sample, D::kSampleOpacityId, "Opacity:", &c.sampleOpacity);
    // Each mouse axis gets its own box holding an invert check and a sensitivity edit.
    auto* x = new wxStaticBoxSizer(wxVERTICAL, this, "X Mouse Axis");
    addCheck(x->GetStaticBox(), x, D::kInvertXId, "Invert", &c.invertX);
    addEdit(x->GetStaticBox(), x, D::kSensitivityXId, "Sensitivity", &c.sensitivityX);
    right->Add(x, 0, wxEXPAND | wxALL, 3);
    auto* y = new wxStaticBoxSizer(wxVERTICAL, this, "Y Mouse Axis");
    addCheck(y->GetStaticBox(), y, D::kInvertYId, "Invert", &c.invertY);
    addEdit(y->GetStaticBox(), y, D::kSensitivityYId, "Sensitivity", &c.sensitivityY);
    right->Add(y, 0, wxEXPAND | wxALL, 3);
    auto* wheel = new wxStaticBoxSizer(wxVERTICAL, this, "Mouse Wheel");
    addEdit(wheel->GetStaticBox(), wheel, D::kWheelId, "Sensitivity", &c.wheel);
    right->Add(wheel, 0, wxEXPAND | wxALL, 3);
    columns->Add(right, 0, wxALL, 3);
    top->Add(columns);
    // The row's button ids are taken from Display_Option_Dlg's kSaveDefaultsId and
    // kLoadDefaultsId.
    addDefaultsRow(top, dlg_);
    finishLayout(top, [this] { return dlg_.ok(); });
  }

 private:
  Display_Option_Dlg dlg_;
};

}  // namespace

// Returns 0 when the dialog ends with OK and 1 otherwise.
int runDisplayOptionsDialog(wxWindow* parent, OptionsDisplay& display) {
  WxDisplayOptionDlg dialog(parent, display);
  return runSettingsDialog(dialog);
}
