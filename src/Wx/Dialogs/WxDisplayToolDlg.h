#pragma once
// The "Toolbox" window: a modeless strip of toggle buttons that stays above the
// main window. Its check marks are the neutral toolbox's.

#include <wx/dialog.h>

#include <map>

#include "Dialogs/DisplayTool_dlg.h"

class wxAnyButton;

class WxDisplayToolDlg : public wxDialog, public DisplayTool_dlg {
 public:
  WxDisplayToolDlg(wxWindow* parent, DisplayToolTarget& target);

 protected:
  void checksChanged() override;

 private:
  std::map<int, wxWindow*> buttons_;
};
