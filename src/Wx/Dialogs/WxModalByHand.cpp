#include "Wx/Dialogs/WxModalByHand.h"

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/utils.h>
#include <wx/window.h>

int WxModalByHandDialog::runModalByHand(wxWindow* toolbox) {
  code_ = wxID_CANCEL;
  // Modal like ShowModal, so the hooks that watch modal dialogs see this one too.
  if (const int hooked = wxModalDialogHook::CallEnter(this); hooked != wxID_NONE) return hooked;
  wxModalDialogHookExitGuard hookExit(this);
  {
    wxWindowDisabler disabler(this, toolbox);
    Show();
    Raise();
    wxGUIEventLoop loop;
    loop_ = &loop;
    loop.Run();
    loop_ = nullptr;
    Hide();
  }
  return code_;
}

void WxModalByHandDialog::endModalByHand(int code) {
  code_ = code;
  if (loop_) loop_->Exit();
}

wxDialog* innermostRunningDialog() {
  wxDialog* innermost = nullptr;
  // Top-level windows are listed in creation order: a nested dialog comes later.
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (!dialog) continue;
    auto* byHand = dynamic_cast<WxModalByHandDialog*>(dialog);
    if (dialog->IsModal() || (byHand && byHand->isRunningByHand())) innermost = dialog;
  }
  return innermost;
}

void cancelRunningDialog(wxDialog* dialog) {
  if (auto* byHand = dynamic_cast<WxModalByHandDialog*>(dialog); byHand && byHand->isRunningByHand())
    byHand->endModalByHand(wxID_CANCEL);
  else if (dialog->IsModal())
    dialog->EndModal(wxID_CANCEL);
}
