/*
 * Declares three modal dialogs over the neutral dialog code. The object editor holds references to
 * a SampleObjectEditor and the host, plus a colour swatch panel. The translate and merge dialogs
 * each own their neutral dialog object and keep pointers to their own text fields. All three end
 * through an onOK handler.
 */
#pragma once
// The small modal dialogs of the sample editing: one object's editor (built from
// the editor's fields), "Translate object(s)" and "Merge Options".
#include <wx/dialog.h>
#include <wx/panel.h>

#include "Dialogs/CMergeRadiusDlg.h"
#include "Dialogs/DialogSampleObjectsTranslate.h"
#include "Dialogs/SampleObjectModifyDlg.h"

class wxTextCtrl;
class SampleDialogHost;

class WxSampleObjectEditorDialog : public wxDialog {
 public:
  WxSampleObjectEditorDialog(wxWindow* parent, SampleObjectEditor& editor, SampleDialogHost& host);

 private:
  void onOK(wxCommandEvent&);
  void onChangeColour(wxCommandEvent&);
  SampleObjectEditor& editor_;
  SampleDialogHost& host_;
  wxPanel* swatch_ = nullptr;
};

class WxTranslateDialog : public wxDialog {
 public:
  WxTranslateDialog(wxWindow* parent, Vector3& offset);

 private:
  void onOK(wxCommandEvent&);
  DialogSampleObjectsTranslate dialog_;
  // One field per component of the Vector3 offset, value-initialised to null pointers.
  wxTextCtrl* edits_[3] = {};
};

class WxMergeOptionsDialog : public wxDialog {
 public:
  WxMergeOptionsDialog(wxWindow* parent, MergeRadiusValues& values);

 private:
  void onOK(wxCommandEvent&);
  CMergeRadiusDlg dialog_;
  wxTextCtrl* radius_ = nullptr;
  wxTextCtrl* divisions_ = nullptr;
};
