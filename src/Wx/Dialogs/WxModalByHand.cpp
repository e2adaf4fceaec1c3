#include "Wx/Dialogs/WxModalByHand.h"

#include <algorithm>

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

WxModalByHandDialog::~WxModalByHandDialog() = default;

int WxModalByHandDialog::runModalByHand(wxWindow* toolbox) {
  code_ = wxID_CANCEL;
  ended_ = false;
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
  ended_ = true;
  if (loop_) loop_->Exit();
}

void WxModalByHandDialog::beginModalByHand() {
  if (begun_) return;
  code_ = wxID_CANCEL;
  ended_ = false;
  if (const int hooked = wxModalDialogHook::CallEnter(this); hooked != wxID_NONE) {
    code_ = hooked;
    ended_ = true;
    return;
  }
  begun_ = true;
  disabler_ = std::make_unique<wxWindowDisabler>(this);
  Show();
  Raise();
}

bool WxModalByHandDialog::runModalByHandFor(std::chrono::milliseconds most) {
  if (ended_ || !begun_ || loop_) return ended_;
  wxGUIEventLoop loop;
  // Ends this loop even from inside a deeper one (a box shown meanwhile), which then
  // goes on until its own end.
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  timer.StartOnce(static_cast<int>(std::max<std::chrono::milliseconds::rep>(most.count(), 1)));
  loop_ = &loop;
  loop.Run();
  loop_ = nullptr;
  return ended_;
}

void WxModalByHandDialog::finishModalByHand() {
  if (!begun_) return;
  begun_ = false;
  Hide();
  disabler_.reset();
  wxModalDialogHook::CallExit(this);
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
