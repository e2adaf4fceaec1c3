#pragma once
// Base of the settings dialogs' windows: builds labelled controls into sizers and
// binds each to a field of the neutral dialog's controls, so that a window only
// lays out its controls and forwards its buttons. The control ids are the
// dialog's own numbers (OK and Cancel are wxID_OK and wxID_CANCEL).

#include <wx/dialog.h>
#include <wx/sizer.h>

#include <functional>
#include <string>
#include <vector>

#include "Dialogs/SettingsFieldExchange.h"

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

// Shows a dialog's message: error or information icon, focus on the named control.
void showDialogMessage(wxWindow* dialog, const FieldMessage& message);

// Shows the dialog modally (after the test hook): 0 for wxID_OK, 1 otherwise.
int runSettingsDialog(wxDialog& dialog);

class WxFieldDialog : public wxDialog {
 public:
  WxFieldDialog(wxWindow* parent, const std::string& title, long style = wxDEFAULT_DIALOG_STYLE);

  // Neutral controls into the windows / windows into the neutral controls.
  void pushControls();
  void pullControls();

 protected:
  wxCheckBox* addCheck(wxWindow* parent, wxSizer* sizer, int id, const std::string& label, bool* field);
  wxTextCtrl* addEdit(wxWindow* parent, wxSizer* sizer, int id, const std::string& label, std::string* field);
  // A titled group of radio buttons; field holds the index of the checked one.
  wxStaticBoxSizer* addRadioGroup(wxWindow* parent, wxSizer* sizer, const std::string& title,
                                  const std::vector<int>& ids, const std::vector<std::string>& labels, int* field,
                                  int orientation = wxVERTICAL);
  wxButton* addButton(wxWindow* parent, wxSizer* sizer, int id, const std::string& label,
                      std::function<void()> onClick);
  // A control of its own kind, bound by hand.
  void bind(std::function<void()> push, std::function<void()> pull) { bindings_.push_back({push, pull}); }
  // "Save Defaults" and "Load Defaults": save takes the controls first, load
  // shows what it read.
  wxSizer* defaultsRow(int saveId, int loadId, std::function<FieldError()> save, std::function<void()> load);
  template <class Presenter>
  void addDefaultsRow(wxSizer* sizer, Presenter& presenter) {
    sizer->Add(defaultsRow(Presenter::kSaveDefaultsId, Presenter::kLoadDefaultsId,
                           [&presenter] { return presenter.saveDefaults(); },
                           [&presenter] { presenter.loadDefaults(); }),
               0, wxALL, 3);
  }
  // Ends the layout of a modal dialog: OK and Cancel below top, the controls
  // shown, OK running ok.
  void finishLayout(wxSizer* top, std::function<DialogOutcome()> ok);
  // OK and Cancel (or custom labels) on a right-aligned row.
  wxSizer* okCancelRow(const std::string& okLabel = "OK", const std::string& cancelLabel = "Cancel");
  // Runs an OK-like step: pulls the controls, ends with wxID_OK when accepted,
  // otherwise shows the message and pushes the controls back.
  void finishWith(const std::function<DialogOutcome()>& step);
  // Shows a refused field, if any, then pushes the controls back.
  void report(const FieldError& error);

 private:
  struct Binding {
    std::function<void()> push;
    std::function<void()> pull;
  };
  std::vector<Binding> bindings_;
};
