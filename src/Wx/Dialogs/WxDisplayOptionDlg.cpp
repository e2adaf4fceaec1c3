// "Display Options" (152).
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "Dialogs/Display_Option_Dlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"

namespace {

// A settings window over a Display_Option_Dlg that it owns as dlg_. The constructor lays out the
// controls and runDisplayOptionsDialog shows it modally.
class WxDisplayOptionDlg : public WxSettingsDialog {
 public:
  WxDisplayOptionDlg(wxWindow* parent, OptionsDisplay& display)
      : WxSettingsDialog(parent, Display_Option_Dlg::kCaption), dlg_(display) {
    // attach is called before any control is created.
    attach(dlg_);
    using D = Display_Option_Dlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(check(this, D::IdHighlight, "Highlight Backscattered Electrons"), 0, wxALL, 3);
    auto* trajectories =
        radioBox(this, "Trajectory Coloration", D::kTrajectoryGroup, {"Solid Blue", "By Region", "By Energy", "Invisible"});
    // The opacity row is parented to the radio box's static box, so it sits inside the Trajectory
    // Coloration frame.
    trajectories->Add(editRow(trajectories->GetStaticBox(), D::IdTrajectoryOpacity, "Opacity:"), 0, wxEXPAND | wxALL, 3);
    left->Add(trajectories, 0, wxEXPAND | wxALL, 3);
    left->Add(radioBox(this, "Show Collisions", D::kCollisionGroup,
                       {"None", "All Intersections", "Elastic Collision", "Region Intersect", "Inelastic Collisions"}),
              0, wxEXPAND | wxALL, 3);
    columns->Add(left, 0, wxALL, 3);
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* sample = radioBox(this, "Sample Coloration", D::kSampleGroup, {"Gray", "By Region", "WireFrame", "Invisible"});
    sample->Add(editRow(sample->GetStaticBox(), D::IdSampleOpacity, "Opacity:"), 0, wxEXPAND | wxALL, 3);
    right->Add(sample, 0, wxEXPAND | wxALL, 3);
    // Builds one framed group per mouse axis. For example, the "Y Mouse Axis" group gets IdInvertY
    // as its Invert check and IdSensitivityY as its Sensitivity edit.
    for (auto [title, invert, sensitivity] : {std::tuple{"X Mouse Axis", D::IdInvertX, D::IdSensitivityX},
                                              std::tuple{"Y Mouse Axis", D::IdInvertY, D::IdSensitivityY}}) {
      auto* axis = new wxStaticBoxSizer(wxVERTICAL, this, title);
      axis->Add(check(axis->GetStaticBox(), invert, "Invert"), 0, wxALL, 3);
      axis->Add(editRow(axis->GetStaticBox(), sensitivity, "Sensitivity"), 0, wxEXPAND | wxALL, 3);
      right->Add(axis, 0, wxEXPAND | wxALL, 3);
    }
    auto* wheel = new wxStaticBoxSizer(wxVERTICAL, this, "Mouse Wheel");
    wheel->Add(editRow(wheel->GetStaticBox(), D::IdWheel, "Sensitivity"), 0, wxEXPAND | wxALL, 3);
    right->Add(wheel, 0, wxEXPAND | wxALL, 3);
    columns->Add(right, 0, wxALL, 3);
    top->Add(columns);
    // The defaults buttons pair the model's IdSaveDefaults with IdLoadDefaults.
    finishLayout(top, defaultsButtons(D::IdSaveDefaults, IdLoadDefaults));
  }

 private:
  Display_Option_Dlg dlg_;
};

}  // namespace

// The dialog lives on the stack for the duration of the modal run, and the runModal result is
// returned unchanged.
int runDisplayOptionsDialog(wxWindow* parent, OptionsDisplay& display) {
  WxDisplayOptionDlg dialog(parent, display);
  return dialog.runModal();
}
