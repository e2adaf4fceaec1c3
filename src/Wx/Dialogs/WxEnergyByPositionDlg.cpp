/*
 * Builds the wx window around DEpos_Dlg. The constructor hands the target and the view callback to
 * the presenter. It then lays out the check boxes, the recombination edit, the projection radio
 * box with its Y and Z plane spins, the visible-energy slider and edit, and the regions grid.
 * After that it initialises the presenter and copies its values into the controls. Control events
 * return as ids through onControl, which forwards each one to the matching presenter call. A grid
 * edit is opened with beginCellEdit and committed through the IdRegionList id. closeFromOpener
 * makes the presenter inert before it destroys the window.
 */
#include "Wx/Dialogs/WxEnergyByPositionDlg.h"

#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

WxEnergyByPositionDlg::WxEnergyByPositionDlg(wxWindow* parent, std::unique_ptr<EnergyByPositionTarget> target,
                                             std::function<void()> applyToView, std::function<void()> onClose)
    : WxSettingsDialog(parent, DEpos_Dlg::kCaption, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      dlg_(std::move(target), std::move(applyToView)),
      onClose_(std::move(onClose)) {
  attach(dlg_);
  using D = DEpos_Dlg;
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(check(this, D::IdSum, "Sum Over the Projected Axes"), 0, wxALL, 3);
  top->Add(check(this, D::IdDiffuse, "Diffuse"), 0, wxALL, 3);
  top->Add(check(this, D::IdNormalize, "Normalize with the volume"), 0, wxALL, 3);
  auto* recombination = new wxBoxSizer(wxHORIZONTAL);
  recombination->Add(label(this, D::IdRecombinationLabel, "Carrier surface recombination (-1 = infinite)"), 0,
                     wxALIGN_CENTER_VERTICAL);
  recombination->Add(edit(this, D::IdRecombination), 0, wxALL, 3);
  top->Add(recombination);
  wxStaticBoxSizer* projection = radioBox(this, "Projection", D::kProjectionGroup, {"Flat XZ", "Flat XY", "Projection"});
  // Each tuple holds a spin's id, its label and an upper bound read from the presenter, so the two
  // rows differ only in those three values.
  for (auto [id, text, maximum] : {std::tuple{D::IdYPlane, "Y Plane", dlg_.yPlaneMaximum()},
                                   std::tuple{D::IdZPlane, "Z Plane", dlg_.zPlaneMaximum()}}) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label(projection->GetStaticBox(), wxID_ANY, text), 1, wxALIGN_CENTER_VERTICAL);
    row->Add(spin(projection->GetStaticBox(), id, 0, maximum));  // one control for the edit and its spin
    projection->Add(row, 0, wxEXPAND | wxALL, 2);
  }
  top->Add(projection, 0, wxEXPAND | wxALL, 3);
  top->Add(label(this, D::IdVisibleEnergyLabel, "Visible Energy (% of Max Energy)"));
  auto* visible = new wxBoxSizer(wxHORIZONTAL);
  visible->Add(slider(this, D::IdSlider, 0, 100), 1, wxEXPAND);
  visible->Add(edit(this, D::IdVisibleEnergy), 0, wxALL, 3);
  top->Add(visible, 0, wxEXPAND);
  notifyOnChange(D::IdVisibleEnergy);

  regions_ = grid(this, D::IdRegionList, dlg_.regionNames(), "Region", "Carrier Diffusion Length");
  // The presenter learns which row is being edited as soon as the editor opens; Skip lets the grid
  // go on showing the editor.
  regions_->Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent& e) {
    dlg_.beginCellEdit(e.GetRow());
    e.Skip();
  });
  regions_->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) {
    // Column 1 is the "Carrier Diffusion Length" column, and its text is stored in the presenter
    // before handle sends IdRegionList to onControl, where commitCellEdit reads it.
    dlg_.cellEditText = regions_->GetCellValue(e.GetRow(), 1).utf8_string();
    handle(DEpos_Dlg::IdRegionList);
  });
  top->Add(regions_, 1, wxEXPAND | wxALL, 3);
  top->Add(dialogButtons(this, {}, "Apply", "Close"), 0, wxEXPAND | wxALL, 5);
  SetSizer(top);
  // initDialog runs before fromModel so the controls show the values the presenter has just
  // loaded; the size hints come last, when every control exists.
  dlg_.initDialog();
  fromModel();
  top->SetSizeHints(this);
  // "Apply" commits a cell still being edited first (this runs before the base's
  // button handler, which was bound earlier).
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent& event) {
        if (regions_->IsCellEditControlEnabled()) regions_->SaveEditControlValue();
        event.Skip();
      },
      wxID_OK);
  // Neither button may hide the window the way a modeless dialog's defaults would:
  // Close and the close box ask the opener.
  endModelessWith([this](SettingsDialog::End) { onClose_(); });
}

void WxEnergyByPositionDlg::onControl(int id) {
  using D = DEpos_Dlg;
  switch (id) {
    case D::IdYPlane:
    case D::IdZPlane: dlg_.spinMoved(); break;
    // The slider passes its selection read from the presenter's control state; at() throws if
    // IdSlider has no entry there.
    case D::IdSlider: dlg_.sliderReleased(dlg_.controls().at(D::IdSlider).selection); break;
    case D::IdVisibleEnergy: dlg_.visibleEnergyEdited(); break;
    case D::IdSum:
    case D::IdDiffuse:
    case D::IdNormalize:
    case D::IdFlatXZ:
    case D::IdFlatXY:
    // The three radio ids of the projection group take the same path as the three check boxes.
    case D::IdProjection: dlg_.checkBoxClicked(id); break;
    case D::IdRegionList: dlg_.commitCellEdit(); break;
    default: break;
  }
}

void WxEnergyByPositionDlg::closeFromOpener() {
  // The presenter is closed before Destroy, so it stops acting while the window is still waiting
  // to be deleted.
  dlg_.close();
  Destroy();
}
