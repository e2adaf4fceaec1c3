#pragma once
// The sample dialogs' requests carried out with wx windows, parented to the
// dialog that makes them.
#include <wx/window.h>

#include "Dialogs/SampleDialogHost.h"

class WxSampleToolbox;

class WxSampleDialogHost : public SampleDialogHost {
 public:
  explicit WxSampleDialogHost(wxWindow* parent) : parent_(parent) {}

  void showMessage(const std::string& text, const std::string& caption) override;
  bool askYesNo(const std::string& text, const std::string& caption, bool defaultNo) override;
  bool chooseColour(int& rgb) override;
  std::string chooseOpenFile(const std::string& defaultExtension, const std::string& filter) override;
  std::string chooseSaveFile(const std::string& defaultExtension, const std::string& filter) override;
  bool runObjectEditor(SampleObjectEditor& editor) override;
  bool runTranslate(Vector3& offset) override;
  bool runMergeOptions(MergeRadiusValues& values) override;
  bool runCreateSample(CreateSampleDlg& dialog) override;
  bool runComposition(Element_Composition_Dlg& dialog) override;

  // Set by the layer dialog: hidden while the create-sample dialog runs.
  WxSampleToolbox* toolbox = nullptr;

 private:
  wxWindow* parent_;  // of the windows it opens
};

// Runs a handler and reports what it throws: an exception leaving a wx handler
// would end the process.
template <class F>
void reportingErrors(SampleDialogHost& host, F&& handler);
#include "Wx/Dialogs/WxSampleDialogHost.inl"
