/*
 * Shared machinery of the settings windows. Each add helper creates a wx control, places it in a
 * sizer and records a Binding: a push closure copying a presenter field into the control and a
 * pull closure copying it back. pushControls and pullControls run every binding in the order it
 * was added. Button steps follow one pattern: pull, run the presenter step, push the result back,
 * then show any message. runSettingsDialog shows the window modally after an optional hook.
 */
#include "Dialogs/wx/WxFieldDialog.h"
#include "Dialogs/wx/WxSettingsDialog.h"
#include "Dialogs/wx/WxSettingsDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void showDialogMessage(wxWindow* dialog, const FieldMessage& message) {
  // stopIcon selects the stop icon, otherwise the information icon; the focus control is passed on
  // unchanged.
  showDialogMessage(dialog, DialogMessage{message.text, message.caption,
                                          message.stopIcon ? MessageIcon::Stop : MessageIcon::Information,
                                          message.focusControl});
}

int runSettingsDialog(wxDialog& dialog) {
  // When set, the hook receives the dialog before it is shown.
  if (settingsDialogOpenedHook) settingsDialogOpenedHook(&dialog);
  return dialog.ShowModal() == wxID_OK ? 0 : 1;
}

WxFieldDialog::WxFieldDialog(wxWindow* parent, const std::string& title, long style)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize, style) {}

void WxFieldDialog::pushControls() {
  for (const Binding& b : bindings_) b.push();
}

void WxFieldDialog::pullControls() {
  for (const Binding& b : bindings_) b.pull();
}

wxCheckBox* WxFieldDialog::addCheck(wxWindow* parent, wxSizer* sizer, int id, const std::string& label,
                                       bool* field) {
  auto* box = new wxCheckBox(parent, id, wxString::FromUTF8(label));
  sizer->Add(box, 0, wxALL, 3);
  // The binding keeps raw pointers, so field must outlive the dialog.
  bindings_.push_back({[box, field] { box->SetValue(*field); }, [box, field] { *field = box->GetValue(); }});
  return box;
}

wxTextCtrl* WxFieldDialog::addEdit(wxWindow* parent, wxSizer* sizer, int id, const std::string& label,
                                      std::string* field) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // An empty label adds no static text, leaving the edit alone on its row for callers that supply
  // their own label.
  if (!label.empty())
    row->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(label)), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  auto* edit = new wxTextCtrl(parent, id, wxString::FromUTF8(*field));
  row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(row, 0, wxEXPAND | wxALL, 3);
  // Push uses ChangeValue, which does not emit wxEVT_TEXT, so pushing does not trigger text
  // handlers.
  bindings_.push_back({[edit, field] { edit->ChangeValue(wxString::FromUTF8(*field)); },
                       [edit, field] { *field = edit->GetValue().utf8_string(); }});
  return edit;
}

wxStaticBoxSizer* WxFieldDialog::addRadioGroup(wxWindow* parent, wxSizer* sizer, const std::string& title,
                                                  const std::vector<int>& ids, const std::vector<std::string>& labels,
                                                  int* field, int orientation) {
  auto* group = new wxStaticBoxSizer(orientation, parent, wxString::FromUTF8(title));
  std::vector<wxRadioButton*> buttons;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto* radio = new wxRadioButton(group->GetStaticBox(), ids[i], wxString::FromUTF8(labels[i]), wxDefaultPosition,
                                    wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    group->Add(radio, 0, wxALL, 2);
    buttons.push_back(radio);
  }
  sizer->Add(group, 0, wxEXPAND | wxALL, 3);
  // A stored value on a hidden button stays checked there and is read back.
  bindings_.push_back({[buttons, field] {
                         // Push checks the button at position *field; a value outside the range
                         // leaves no button checked.
                         for (std::size_t i = 0; i < buttons.size(); ++i)
                           buttons[i]->SetValue(static_cast<int>(i) == *field);
                       },
                       [buttons, field] {
                         // If several buttons read as checked the last one wins, and if none do,
                         // the field keeps its value.
                         for (std::size_t i = 0; i < buttons.size(); ++i)
                           if (buttons[i]->GetValue()) *field = static_cast<int>(i);
                       }});
  return group;
}

wxButton* WxFieldDialog::addButton(wxWindow* parent, wxSizer* sizer, int id, const std::string& label,
                                      std::function<void()> onClick) {
  auto* button = new wxButton(parent, id, wxString::FromUTF8(label));
  sizer->Add(button, 0, wxALL, 3);
  button->Bind(wxEVT_BUTTON, [onClick](wxCommandEvent&) { onClick(); });
  return button;
}

wxSizer* WxFieldDialog::defaultsRow(int saveId, int loadId, std::function<FieldError()> save,
                                       std::function<void()> load) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Save pulls first so it stores what is on screen; report then pushes back and shows any error.
  addButton(this, row, saveId, "Save Defaults", [this, save] {
    pullControls();
    report(save());
  });
  addButton(this, row, loadId, "Load Defaults", [this, load] {
    // Load runs first and the push shows what it read.
    load();
    pushControls();
  });
  return row;
}

wxSizer* WxFieldDialog::okCancelRow(const std::string& okLabel, const std::string& cancelLabel) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  // The standard ids let the handlers bound later, and wx's default Cancel handling, recognise
  // these buttons.
  row->Add(new wxButton(this, wxID_OK, wxString::FromUTF8(okLabel)), 0, wxALL, 3);
  row->Add(new wxButton(this, wxID_CANCEL, wxString::FromUTF8(cancelLabel)), 0, wxALL, 3);
  return row;
}

void WxFieldDialog::finishLayout(wxSizer* top, std::function<DialogOutcome()> ok) {
  top->Add(okCancelRow(), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);
  pushControls();
  // The handler does not Skip, so wx's default OK handling never runs and only finishWith can end
  // the modal loop.
  Bind(wxEVT_BUTTON, [this, ok](wxCommandEvent&) { finishWith(ok); }, wxID_OK);
}

void WxFieldDialog::finishWith(const std::function<DialogOutcome()>& step) {
  pullControls();
  const DialogOutcome outcome = step();
  // When accepted the dialog ends without pushing back; when refused the controls are pushed back
  // before the message is shown.
  if (outcome.accepted) {
    EndModal(wxID_OK);
    return;
  }
  pushControls();
  if (outcome.message) showDialogMessage(this, *outcome.message);
}

void WxFieldDialog::report(const FieldError& error) {
  // The push always happens, even when there is no error.
  pushControls();
  if (error) showDialogMessage(this, *error);
}
