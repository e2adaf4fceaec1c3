#pragma once
// A dialog that runs modally beside a modeless toolbox. Under GTK, ShowModal takes
// the modal grab and a separate top-level toolbox gets no input at all; here the
// dialog is shown, every other window except it and its toolbox is disabled, and a
// nested event loop runs until endModalByHand.
#include <wx/dialog.h>

class wxGUIEventLoop;

class WxModalByHandDialog : public wxDialog {
 public:
  using wxDialog::wxDialog;
  // The code passed to endModalByHand.
  int runModalByHand(wxWindow* toolbox);
  void endModalByHand(int code);
  bool isRunningByHand() const { return loop_ != nullptr; }

 private:
  wxGUIEventLoop* loop_ = nullptr;
  int code_ = wxID_CANCEL;
};

// The innermost dialog running modally (by the toolkit or by hand), or null. While one
// runs, its caller's stack holds the windows it works on.
wxDialog* innermostRunningDialog();
// Ends dialog's loop as its Cancel would.
void cancelRunningDialog(wxDialog* dialog);
