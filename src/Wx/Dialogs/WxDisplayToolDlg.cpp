/*
 * Builds the modeless Toolbox window. It has six command buttons, all toggles except Reset, and
 * two toggles for the energy legend and the scale. Every click goes to DisplayTool_dlg::press.
 * After a command button, checksChanged sets each toggle back to the state isChecked reports. The
 * close box hides the window rather than destroying it.
 */
#include "Wx/Dialogs/WxDisplayToolDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

WxDisplayToolDlg::WxDisplayToolDlg(wxWindow* parent, DisplayToolTarget& target)
    : wxDialog(parent, wxID_ANY, "Toolbox", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP),
      DisplayTool_dlg(target) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  for (int id : {kProjectionId, kFlatId, kTranslationId, kRotationId, kZoomId, kResetId}) {
    // Reset is a plain button because it has no on or off state.
    wxWindow* button = id == kResetId ? static_cast<wxWindow*>(new wxButton(this, id, tooltip(id)))
                                      : new wxToggleButton(this, id, tooltip(id));
    button->SetToolTip(tooltip(id));
    top->Add(button, 0, wxEXPAND | wxALL, 1);
    buttons_[id] = button;
    button->Bind(id == kResetId ? wxEVT_BUTTON : wxEVT_TOGGLEBUTTON, [this, id](wxCommandEvent&) {
      press(id);
      checksChanged();  // a toggle button changes its own state; the toolbox decides it
    });
  }
  for (auto [id, label] : {std::pair{kLegendId, "Display Energy Legend"}, std::pair{kScaleId, "Display Scale"}}) {
    auto* box = new wxToggleButton(this, id, label);
    top->Add(box, 0, wxEXPAND | wxALL, 1);
    buttons_[id] = box;
    // Legend and scale pass their new state to press and are not resynchronised afterwards.
    box->Bind(wxEVT_TOGGLEBUTTON, [this, id = id](wxCommandEvent& e) { press(id, e.IsChecked()); });
  }
  SetSizerAndFit(top);
  updateButtons();
  // The view owns the toolbox: the close box only hides it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // When the close cannot be vetoed, Skip lets the window be destroyed normally.
    if (e.CanVeto()) {
      e.Veto();
      Hide();
    } else {
      e.Skip();
    }
  });
}

void WxDisplayToolDlg::checksChanged() {
  // dynamic_cast skips the Reset button, which is not a toggle.
  for (auto& [id, window] : buttons_)
    if (auto* toggle = dynamic_cast<wxToggleButton*>(window)) toggle->SetValue(isChecked(id));
}
