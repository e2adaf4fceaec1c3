#include "Wx/Dialogs/WxSampleToolbox.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

WxSampleToolStrip::WxSampleToolStrip(wxWindow* parent, SamplePreview* preview, const quivex_sample* sample,
                                     ViewTransform* camera, int orientation)
    : wxPanel(parent, wxID_ANY), tools_(preview, sample, camera) {
  auto* line = new wxBoxSizer(orientation);
  for (const ToolboxButton& b : SampleTools_dlg::buttons()) {
    auto* button = new wxToggleButton(this, b.id, b.text);
    button->SetToolTip(b.tooltip);
    button->Bind(wxEVT_TOGGLEBUTTON, [this, id = b.id](wxCommandEvent&) { onButton(id); });
    buttons_[b.id] = button;
    line->Add(button, 0, orientation == wxVERTICAL ? wxEXPAND | wxALL : wxRIGHT, 2);
  }
  SetSizerAndFit(line);
  updateButtons();
}

wxToggleButton* WxSampleToolStrip::button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

void WxSampleToolStrip::onButton(int id) {
  tools_.onButton(id);
  showPressed();
}

void WxSampleToolStrip::updateButtons() {
  tools_.updateButtons();
  showPressed();
}

void WxSampleToolStrip::showPressed() {
  for (auto& entry : buttons_) entry.second->SetValue(tools_.isPressed(entry.first));
}

WxSampleToolbox::WxSampleToolbox(wxWindow* parent, SamplePreview* preview, const quivex_sample* sample,
                                 ViewTransform* camera)
    : wxDialog(parent, kDialogId, "Toolbox", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxFRAME_TOOL_WINDOW),
      strip_(new WxSampleToolStrip(this, preview, sample, camera, wxVERTICAL)) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(strip_, 1, wxEXPAND);
  SetSizerAndFit(column);
  int x = 0, y = 0;
  const wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
  SampleTools_dlg::placement(top != nullptr, top ? top->GetPosition().x : 0, top ? top->GetPosition().y : 0,
                             GetSize().x, x, y);
  Move(x, y);
  // Shown at once, beside its owner.
  Show();
  updateButtons();
}
