#pragma once
// The wx side of a neutral settings dialog: widgets made with sizers and registered
// under the neutral control ids, copied into the neutral controls before a handler
// runs and back after it; the wizard buttons, OK and Cancel end the modal loop as
// the neutral dialog says.

#include <wx/dialog.h>
#include <wx/sizer.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Dialogs/SettingsDialog.h"

class wxGrid;
class wxWindow;

class WxSettingsDialog : public wxDialog {
 public:
  WxSettingsDialog(wxWindow* parent, const std::string& caption, long style = wxDEFAULT_DIALOG_STYLE);

  // Shows the dialog modally, after the test hook (settingsDialogOpenedHook): 0 when
  // accepted, 1 otherwise.
  int runModal();
  // Shows a modeless dialog (made with endModelessWith), after the same hook.
  void showModeless();

  // The widget registered under a neutral id, or null.
  wxWindow* control(int id) const;
  // Runs a control's handler as a click or a typed text would: widgets to the
  // controls, the handler, the controls back to the widgets.
  void handle(int id);
  // The same around any change of the neutral dialog made from outside its controls
  // (the preview's mouse, for one).
  void update(const std::function<void()>& change);

 protected:
  // The neutral dialog behind the window, a member of the derived class.
  void attach(SettingsDialog& model);
  // Called from handle for ids the base does not know (OK, Cancel, the wizard
  // buttons and the buttons made with a callback are handled here).
  virtual void onControl(int /*id*/) {}
  // Ends the modal loop when the neutral dialog closed.
  void finish(SettingsDialog::End end);
  // Makes the dialog modeless: a closing OK, Cancel or close box calls onEnd instead
  // of ending a modal loop.
  void endModelessWith(std::function<void(SettingsDialog::End)> onEnd) { onModelessEnd_ = std::move(onEnd); }

  // Layout helpers; each registers its widget under id. An edit row also names its
  // control by its label, for the messages about it.
  wxSizer* editRow(wxWindow* parent, int id, const std::string& label, const std::string& unit = "",
                   int labelId = wxID_ANY, int unitId = wxID_ANY);
  // Names a control whose label is not beside it (a cell of a table of edits), once
  // the neutral dialog is attached.
  void nameControl(int id, const std::string& name);
  wxWindow* edit(wxWindow* parent, int id, long style = 0);
  wxWindow* check(wxWindow* parent, int id, const std::string& label);
  wxWindow* button(wxWindow* parent, int id, const std::string& label);
  // A button whose click runs onClick between the two copies (a file picker, a
  // canvas to repaint).
  wxWindow* button(wxWindow* parent, int id, const std::string& label, std::function<void()> onClick);
  // A spin control of a whole number (state: its text) and a slider (state: its
  // position in selection); both handle their id when the user lets go of them.
  wxWindow* spin(wxWindow* parent, int id, int lowest, int highest);
  wxWindow* slider(wxWindow* parent, int id, int lowest, int highest);
  // A list of check boxes (state: items and itemChecks).
  wxWindow* checkList(wxWindow* parent, int id);
  // A two-column list, the first column read-only, the second editable in place
  // (state: items, the second column, shown again after each handler). The dialog
  // handles the cell edit events itself.
  wxGrid* grid(wxWindow* parent, int id, const std::vector<std::string>& firstColumn,
               const std::string& firstTitle, const std::string& secondTitle);
  wxWindow* label(wxWindow* parent, int id, const std::string& text);
  // A titled box of radio buttons; the first starts a group.
  wxStaticBoxSizer* radioBox(wxWindow* parent, const std::string& title, const std::vector<int>& ids,
                             const std::vector<std::string>& labels, int boxId = wxID_ANY);
  // OK, Cancel and the four wizard buttons, in one row.
  wxSizer* dialogButtons(wxWindow* parent, const std::vector<std::pair<int, std::string>>& extra,
                         const std::string& okLabel = "OK", const std::string& cancelLabel = "Cancel");
  // "Save Defaults" and "Load Defaults" for dialogButtons, running the neutral
  // dialog's own.
  std::vector<std::pair<int, std::string>> defaultsButtons(int saveId, int loadId);
  // Ends the layout: the button row under top, then the neutral dialog shows its
  // values and the window takes its size.
  void finishLayout(wxSizer* top, const std::vector<std::pair<int, std::string>>& extra);
  // Widens the window to show its title whole in the window manager's title bar.
  void widenForTitle();
  void add(int id, wxWindow* window);
  // The control's handler also runs at each change of its text, or (later, from the
  // event loop) when it loses the focus.
  void notifyOnChange(int id);
  void notifyOnFocusLost(int id);

  // Widgets to the neutral controls and back.
  void toModel();
  void fromModel();

  SettingsDialog* model_ = nullptr;

 private:
  void onEvent(wxCommandEvent& event);
  std::map<int, wxWindow*> windows_;
  std::map<int, std::function<void()>> callbacks_;
  std::function<void(SettingsDialog::End)> onModelessEnd_;
  bool syncing_ = false;
};

// Every dialog's message: a modal box over parent with the message kind's icon, then
// the focus on the message's control.
void showDialogMessage(wxWindow* parent, const DialogMessage& message);
