/*
 * Builds a modeless tool window with one toggle button per entry of SampleTools_dlg::buttons(),
 * and sends presses to tools_. After each press or updateButtons call, every button is set from
 * tools_.isPressed, so the buttons mirror the tool state rather than their own clicks.
 */
#include "Dialogs/wx/WxSampleToolbox.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

WxSampleToolbox::WxSampleToolbox(wxWindow* parent, SamplePreview* preview, const quivex_sample* sample,
                                 ViewTransform* camera)
    : wxDialog(parent, 208, "Toolbox", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxFRAME_TOOL_WINDOW),
      tools_(preview, sample, camera) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (const ToolboxButton& b : SampleTools_dlg::buttons()) {
    auto* button = new wxToggleButton(this, b.id, b.text);
    button->SetToolTip(b.tooltip);
    button->Bind(wxEVT_TOGGLEBUTTON, [this, id = b.id](wxCommandEvent&) { onButton(id); });
    buttons_[b.id] = button;
    column->Add(button, 0, wxEXPAND | wxALL, 2);
  }
  SetSizerAndFit(column);
  // placement needs this window's width, known only after SetSizerAndFit, along with whether a
  // top-level owner exists and where it is; it writes the position into x and y.
  int x = 0, y = 0;
  const wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
  SampleTools_dlg::placement(top != nullptr, top ? top->GetPosition().x : 0, top ? top->GetPosition().y : 0,
                             GetSize().x, x, y);
  Move(x, y);
  // Shown at once, beside its owner.
  Show();
  // Runs after Show, so the buttons start out matching the current tool state.
  updateButtons();
}

void WxSampleToolbox::onButton(int id) {
  tools_.onButton(id);
  showPressed();
}

void WxSampleToolbox::updateButtons() {
  tools_.updateButtons();
  showPressed();
}

void WxSampleToolbox::showPressed() {
  for (auto& entry : buttons_) entry.second->SetValue(tools_.isPressed(entry.first));
}
