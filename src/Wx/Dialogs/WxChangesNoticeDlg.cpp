/*
 * Shows a modal notice that settings changes apply only from the next simulation, and reports how
 * it was left. OK or "Restart Now" fills in the answer and the state of the "Do not tell me again"
 * box. Any other ending, such as Escape or the close box, returns ChangesNoticeResult as it was
 * default-constructed.
 */
#include "Wx/Dialogs/WxChangesNoticeDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Wx/Dialogs/WxSettingsDialogs.h"

namespace {

constexpr int kRestartNowId = 1428;
constexpr int kDoNotTellAgainId = 1429;

}  // namespace

ChangesNoticeResult runChangesNotice(wxWindow* parent) {
  wxDialog dialog(parent, wxID_ANY, "Help Popup");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(&dialog, wxID_ANY,
                            "Please note that any change made in these menus will not be taken into account "
                            "until the next simulation."),
           0, wxALL, 10);
  auto* doNotTell = new wxCheckBox(&dialog, kDoNotTellAgainId, "Do not tell me again");
  top->Add(doNotTell, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(&dialog, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 5);
  auto* restart = new wxButton(&dialog, kRestartNowId, "Restart Now");
  // Only this button needs a handler, because OK ends the modal loop through wxID_OK's standard
  // handling. The lambda holds the dialog by reference, and the dialog lives until this function
  // returns.
  restart->Bind(wxEVT_BUTTON, [&dialog](wxCommandEvent&) { dialog.EndModal(kRestartNowId); });
  buttons->Add(restart, 0, wxALL, 5);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 5);
  dialog.SetSizerAndFit(top);

  if (settingsDialogOpenedHook) settingsDialogOpenedHook(&dialog);
  const int end = dialog.ShowModal();
  ChangesNoticeResult result;
  // The box counts only when the dialog's data was taken: OK or "Restart Now".
  if (end == wxID_OK) {
    result.answer = ChangesNoticeResult::Ok;
    result.doNotTellAgain = doNotTell->GetValue();
  } else if (end == kRestartNowId) {
    result.answer = ChangesNoticeResult::RestartNow;
    result.doNotTellAgain = doNotTell->GetValue();
  }
  return result;
}
