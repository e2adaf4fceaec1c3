/*
 * Runs this dialog modally on its own event loop while a wxWindowDisabler keeps every other window
 * except it and the toolbox disabled. endModalByHand records the result and stops the loop, and
 * the code returned is wxID_CANCEL unless that call came first.
 */
#include "Dialogs/wx/WxModalByHand.h"

#include <wx/evtloop.h>
#include <wx/utils.h>

int WxModalByHandDialog::runModalByHand(wxWindow* toolbox) {
  code_ = wxID_CANCEL;
  {
    wxWindowDisabler disabler(this, toolbox);
    Show();
    Raise();
    wxGUIEventLoop loop;
    loop_ = &loop;
    loop.Run();
    // Cleared before the disabler goes out of scope, so a late endModalByHand only stores its
    // code.
    loop_ = nullptr;
    Hide();
  }
  return code_;
}

void WxModalByHandDialog::endModalByHand(int code) {
  code_ = code;
  if (loop_) loop_->Exit();
}
