/*
 * A modeless options window around the DEpos_Dlg presenter. Checkboxes, radios, spins, slider
 * releases, cell commits and Apply all go through run. run pulls every bound control into
 * dlg_.controls, calls one presenter step and reports its FieldError, which pushes the controls
 * back. Close and the close box only call onClose_. The opener ends the window with
 * closeFromOpener, which closes the presenter before destroying the window; run and the text
 * handler do nothing once the presenter is closed.
 */
#include "Dialogs/wx/WxEnergyByPositionDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

WxEnergyByPositionDlg::WxEnergyByPositionDlg(wxWindow* parent, std::unique_ptr<EnergyByPositionTarget> target,
                                             std::function<void()> applyToView, std::function<void()> onClose)
    : WxFieldDialog(parent, "Energy by Position Distribution Options", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      dlg_(std::move(target), std::move(applyToView)),
      onClose_(std::move(onClose)) {
  using D = DEpos_Dlg;
  auto& c = dlg_.controls;
  auto* top = new wxBoxSizer(wxVERTICAL);
  for (auto [id, label, field] : {std::tuple{D::kSumId, "Sum Over the Projected Axes", &c.sumOverProjectedAxes},
                                  std::tuple{D::kDiffuseId, "Diffuse", &c.diffuse},
                                  std::tuple{D::kNormalizeId, "Normalize with the volume", &c.normalizeByVolume}}) {
    wxCheckBox* box = addCheck(this, top, id, label, field);
    // Each box sends its own id to checkBoxClicked after all controls have been pulled.
    box->Bind(wxEVT_CHECKBOX, [this, id = id](wxCommandEvent&) {
      run([this, id] { return dlg_.checkBoxClicked(id); });
    });
  }
  auto* recombination = new wxBoxSizer(wxHORIZONTAL);
  // The label has its own id so it can be hidden on its own.
  recombination->Add(new wxStaticText(this, D::kRecombinationLabelId, "Carrier surface recombination (-1 = infinite)"),
                     0, wxALIGN_CENTER_VERTICAL);
  addEdit(this, recombination, D::kRecombinationId, "", &c.recombination);
  top->Add(recombination);
  auto* projection = addRadioGroup(this, top, "Projection", {D::kFlatXZId, D::kFlatXYId, D::kProjectionId},
                                   {"Flat XZ", "Flat XY", "Projection"}, &c.projection);
  // The projection radios use the same path as the checkboxes, each with its own id.
  for (int id : {D::kFlatXZId, D::kFlatXYId, D::kProjectionId})
    FindWindow(id)->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) {
      run([this, id] { return dlg_.checkBoxClicked(id); });
    });
  // Each plane has an id, a label, a text field and a spin maximum; the maximum is read from dlg_
  // once, at construction.
  const std::tuple<int, const char*, std::string*, int> planes[] = {
      {D::kYPlaneId, "Y Plane", &c.yPlane, dlg_.yPlaneMaximum()},
      {D::kZPlaneId, "Z Plane", &c.zPlane, dlg_.zPlaneMaximum()}};
  for (auto [id, label, field, maximum] : planes) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(projection->GetStaticBox(), wxID_ANY, label), 1, wxALIGN_CENTER_VERTICAL);
    // One control for the edit and its spin.
    auto* spin = new wxSpinCtrl(projection->GetStaticBox(), id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxALIGN_RIGHT, 0, maximum, 0);
    row->Add(spin);
    projection->Add(row, 0, wxEXPAND | wxALL, 2);
    // The field is text: push hands it to the spin as a string, and pull writes the spin's integer
    // back as decimal text.
    bind([spin, field = field] { spin->SetValue(wxString::FromUTF8(*field)); },
         [spin, field = field] { *field = std::to_string(spin->GetValue()); });
    spin->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { run([this] { return dlg_.spinMoved(); }); });
  }
  top->Add(new wxStaticText(this, D::kVisibleEnergyLabelId, "Visible Energy (% of Max Energy)"));
  auto* visible = new wxBoxSizer(wxHORIZONTAL);
  // The range is 0 to 100 with a tick every 10, which gives 11 marks; the start position comes
  // from controls.sliderPosition.
  slider_ = new wxSlider(this, D::kSliderId, c.sliderPosition, 0, 100, wxDefaultPosition, wxDefaultSize,
                         wxSL_HORIZONTAL | wxSL_AUTOTICKS);
  slider_->SetTickFreq(10);
  visible->Add(slider_, 1, wxEXPAND);
  wxTextCtrl* percent = addEdit(this, visible, D::kVisibleEnergyId, "", &c.visibleEnergyPercent);
  top->Add(visible, 0, wxEXPAND);
  // Push only: the slider's position reaches the presenter solely through sliderReleased when the
  // thumb is let go.
  bind([this] { slider_->SetValue(dlg_.controls.sliderPosition); }, [] {});
  slider_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent& e) {
    run([this, position = e.GetPosition()] { return dlg_.sliderReleased(position); });
  });
  // While the user types, a text that is not (yet) a number is left alone, and
  // the edit is not rewritten under the cursor.
  percent->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (dlg_.isClosed()) return;
    pullControls();
    // Only the slider is set here, with no report, so nothing is pushed into the other controls.
    if (!dlg_.visibleEnergyEdited()) slider_->SetValue(dlg_.controls.sliderPosition);
  });

  regions_ = new wxGrid(this, D::kRegionListId);
  // The row count is fixed to the number of regions at construction. Column 0 holds read-only
  // names and column 1 holds the diffusion lengths.
  regions_->CreateGrid(static_cast<int>(c.regions.size()), 2);
  regions_->SetColLabelValue(0, "Region");
  regions_->SetColLabelValue(1, "Carrier Diffusion Length");
  regions_->HideRowLabels();
  for (int row = 0; row < static_cast<int>(c.regions.size()); ++row) {
    regions_->SetCellValue(row, 0, wxString::FromUTF8(c.regions[row].name));
    regions_->SetReadOnly(row, 0);
    regions_->SetCellAlignment(row, 1, wxALIGN_CENTER, wxALIGN_CENTER);
  }
  regions_->Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent& e) {
    // The presenter learns which row is being edited before the editor opens; Skip lets the grid
    // go on to show the editor.
    dlg_.beginCellEdit(e.GetRow());
    e.Skip();
  });
  regions_->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) {
    // The new cell text is passed through cellEditText before run calls commitCellEdit.
    dlg_.cellEditText = regions_->GetCellValue(e.GetRow(), 1).utf8_string();
    run([this] { return dlg_.commitCellEdit(); });
  });
  // Push fills column 1 from the region lengths. Pull does nothing, so lengths reach the presenter
  // only through commitCellEdit.
  bind(
      [this] {
        for (int row = 0; row < static_cast<int>(dlg_.controls.regions.size()); ++row)
          regions_->SetCellValue(row, 1, wxString::FromUTF8(dlg_.controls.regions[row].length));
      },
      [] {});
  top->Add(regions_, 1, wxEXPAND | wxALL, 3);
  // Apply uses wxID_OK and Close uses wxID_CANCEL, so the handlers bound below catch them.
  top->Add(okCancelRow("Apply", "Close"), 0, wxEXPAND | wxALL, 5);
  for (int id : {D::kDiffuseId, D::kSliderId, D::kVisibleEnergyId, D::kRegionListId, D::kRecombinationId,
                 D::kRecombinationLabelId, D::kVisibleEnergyLabelId, D::kProjectionId})
    if (!D::isShown(id)) FindWindow(id)->Hide();
  SetSizerAndFit(top);
  pushControls();

  // Neither button may hide the window the way a modeless dialog's defaults would.
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // An open cell editor's text is saved into the grid first, so Apply does not miss a cell
        // still being edited.
        commitCell();
        run([this] { return dlg_.applyButton(); });
      },
      wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onClose_(); }, wxID_CANCEL);
  // The close event is neither skipped nor vetoed, so the window is not destroyed here.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { onClose_(); });
}

void WxEnergyByPositionDlg::commitCell() {
  if (regions_->IsCellEditControlEnabled()) regions_->SaveEditControlValue();
}

void WxEnergyByPositionDlg::run(const std::function<FieldError()>& step) {
  // A step that arrives after the presenter has closed is dropped.
  if (dlg_.isClosed()) return;
  pullControls();
  report(step());
}

void WxEnergyByPositionDlg::closeFromOpener() {
  // The presenter is closed first so that any handler running after this point sees isClosed and
  // returns.
  dlg_.close();
  Destroy();
}
