#pragma once
// The "Create Sample" window over CreateSampleDlg: menu buttons, a tool-bar strip,
// the object list, the preview and the toolbox. Run it with runModalByHand so the
// toolbox takes clicks.
#include <map>

#include "Dialogs/CreateSampleDlg.h"
#include "Wx/Dialogs/WxModalByHand.h"
#include "Wx/Dialogs/WxSampleDialogHost.h"
#include "Wx/Dialogs/WxSamplePreviewSlot.h"

class wxCheckBox;
class wxListBox;
class wxMenu;
class wxTextCtrl;
class WxSampleToolbox;

class WxCreateSampleDialog : public WxModalByHandDialog {
 public:
  static constexpr int kDialogId = 197;

  WxCreateSampleDialog(wxWindow* parent, CreateSampleDlg& dialog);
  ~WxCreateSampleDialog() override;

  // OK for "Generate Mesh" (or changes kept at Exit), Cancel otherwise.
  int run();
  void runCommand(int id);
  WxSampleToolbox* toolbox() { return toolbox_; }
  wxListBox* list() { return list_; }
  // The tool-bar button of a command, null when the bar has none.
  wxWindow* commandButton(int id) const {
    const auto it = commandButtons_.find(id);
    return it == commandButtons_.end() ? nullptr : it->second;
  }

 private:
  wxMenu* makePopup(const SampleMenuPopup& popup) const;
  void refill();
  void takeSelection();
  // Exit, Escape and the close box.
  void leave();
  // After "Generate Sample" refused: the refused control takes the focus.
  void showRefusal();

  CreateSampleDlg& dialog_;
  WxSampleDialogHost host_;
  SamplePreviewWindow preview_;
  wxListBox* list_ = nullptr;
  wxCheckBox* wireFrame_ = nullptr;
  wxCheckBox* useSubstrate_ = nullptr;
  wxTextCtrl* substrateSize_ = nullptr;
  WxSampleToolbox* toolbox_ = nullptr;
  std::map<int, wxWindow*> commandButtons_;
};
