#pragma once
// The wait window of a save that waits for another program's lock (SaveWaitDlg): the
// save's report and Give Up. It runs modal by hand in the short loops the save runs
// between two tries of the lock; Give Up, Escape and the close box end it with Cancel.

#include <string>

#include "Wx/Dialogs/WxModalByHand.h"

class WxSaveWaitDialog : public WxModalByHandDialog {
 public:
  WxSaveWaitDialog(wxWindow* parent, const std::string& reported);
};
