#pragma once
// A dialog that runs modally beside a modeless toolbox. Under GTK, ShowModal takes
// the modal grab and a separate top-level toolbox gets no input at all; here the
// dialog is shown, every other window except it and its toolbox is disabled, and a
// nested event loop runs until endModalByHand.
#include <chrono>
#include <memory>

#include <wx/dialog.h>

class wxGUIEventLoop;
class wxWindowDisabler;

class WxModalByHandDialog : public wxDialog {
 public:
  using wxDialog::wxDialog;
  ~WxModalByHandDialog() override;
  // The code passed to endModalByHand.
  int runModalByHand(wxWindow* toolbox);
  void endModalByHand(int code);
  bool isRunningByHand() const { return loop_ != nullptr || begun_; }

  // The same modal state for a caller that works between short runs of the loop (a
  // save that tries a lock again between them): beginModalByHand shows the dialog and
  // disables the other windows, runModalByHandFor runs the loop for about `most` and
  // says whether endModalByHand has been called (then it returns at once), and
  // finishModalByHand hides the dialog and enables the others again.
  void beginModalByHand();
  bool runModalByHandFor(std::chrono::milliseconds most);
  void finishModalByHand();

 private:
  wxGUIEventLoop* loop_ = nullptr;
  int code_ = wxID_CANCEL;
  bool begun_ = false;
  bool ended_ = false;
  std::unique_ptr<wxWindowDisabler> disabler_;
};

// The innermost dialog running modally (by the toolkit or by hand), or null. While one
// runs, its caller's stack holds the windows it works on.
wxDialog* innermostRunningDialog();
// Ends dialog's loop as its Cancel would.
void cancelRunningDialog(wxDialog* dialog);
