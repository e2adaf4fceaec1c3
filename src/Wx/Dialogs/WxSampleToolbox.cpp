#include "Wx/Dialogs/WxSampleToolbox.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>
#include <wx/weakref.h>

#include "Wx/Dialogs/WxScreenAreas.h"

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
  wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
  // An owner not shown yet has no place of its own: it is put where the toolkit would
  // show it, centred on its parent, so that the toolbox can sit beside it and not at
  // the screen's corner over the main window's menus.
  if (top && !top->IsShown()) top->CentreOnParent();
  placeBeside(top);
  if (top) {
    // A window manager may place the owner its own way once it is shown, after the
    // toolbox was placed: the toolbox keeps to its side as it moves.
    wxWeakRef<WxSampleToolbox> self(this);
    top->Bind(wxEVT_MOVE, [self, top](wxMoveEvent& event) {
      event.Skip();
      if (self) self->placeBeside(top);
    });
  }
  // Shown at once, beside its owner.
  Show();
  updateButtons();
}

void WxSampleToolbox::placeBeside(wxWindow* owner) {
  int x = 0, y = 0;
  SampleTools_dlg::placement(owner != nullptr, owner ? owner->GetPosition().x : 0, owner ? owner->GetPosition().y : 0,
                             GetSize().x, x, y);
  const wxRect wanted(wxPoint(x, y), GetSize());
  Move(owner ? toWxRect(ownerToolboxRect(toScreenRect(wanted), toScreenRect(owner->GetRect()), workAreaOf(owner)))
                   .GetPosition()
             : wanted.GetPosition());
}
