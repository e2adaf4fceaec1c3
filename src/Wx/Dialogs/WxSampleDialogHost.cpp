/*
 * Carries out the sample dialogs' requests with modal wx windows and boxes, each parented to
 * parent_. Colours travel as one int with red in the low byte, green next and blue in bits 16 to
 * 23. runCreateSample moves parent_ to its own window while it runs, so prompts raised inside it
 * sit above it.
 */
#include "Wx/Dialogs/WxSampleDialogHost.h"

#include <wx/colordlg.h>

#include "Wx/Dialogs/WxCompositionDialog.h"
#include "Wx/Dialogs/WxCreateSampleDialog.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxSampleEditDialogs.h"
#include "Wx/Dialogs/WxSampleToolbox.h"

void WxSampleDialogHost::showMessage(const std::string& text, const std::string& caption) {
  showMessageBox(text, caption, BoxIcon::Information, parent_);
}

bool WxSampleDialogHost::askYesNo(const std::string& text, const std::string& caption, bool defaultNo) {
  return askYesNoBox(text, caption, parent_, defaultNo);
}

// On cancel it returns false and leaves rgb as it was.
bool WxSampleDialogHost::chooseColour(int& rgb) {
  wxColourData data;
  data.SetChooseFull(true);
  // For example 0x00ff00 unpacks to red 0, green 255, blue 0; the packing at the end reverses
  // this.
  data.SetColour(wxColour(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff));
  wxColourDialog dialog(parent_, &data);
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxColour c = dialog.GetColourData().GetColour();
  rgb = c.Red() | (c.Green() << 8) | (c.Blue() << 16);
  return true;
}

// The default extension is unused; one file only, and an empty string when nothing is chosen.
std::string WxSampleDialogHost::chooseOpenFile(const std::string& /*defaultExtension*/, const std::string& filter) {
  const std::vector<std::string> chosen = askOpenFilePaths(parent_, filter, false);
  return chosen.empty() ? std::string() : chosen.front();
}

std::string WxSampleDialogHost::chooseSaveFile(const std::string& defaultExtension, const std::string& filter) {
  // An extension such as ".txt" becomes the pattern "*.txt"; a cancelled dialog gives an empty
  // string.
  return askSaveFilePath(parent_, filter, "*" + defaultExtension, std::string()).value_or(std::string());
}

bool WxSampleDialogHost::runObjectEditor(SampleObjectEditor& editor) {
  WxSampleObjectEditorDialog dialog(parent_, editor, *this);
  return dialog.ShowModal() == wxID_OK;
}

bool WxSampleDialogHost::runTranslate(Vector3& offset) {
  WxTranslateDialog dialog(parent_, offset);
  return dialog.ShowModal() == wxID_OK;
}

bool WxSampleDialogHost::runMergeOptions(MergeRadiusValues& values) {
  WxMergeOptionsDialog dialog(parent_, values);
  return dialog.ShowModal() == wxID_OK;
}

// The window is made on the heap and ended with Destroy, as wx wants for top-level windows.
bool WxSampleDialogHost::runCreateSample(CreateSampleDlg& dialog) {
  if (toolbox) toolbox->Hide();
  auto* window = new WxCreateSampleDialog(parent_, dialog);
  // Its prompts belong over the create-sample window while it runs.
  wxWindow* const owner = parent_;
  parent_ = window;
  const int code = window->run();
  // Restored before Destroy, so no later prompt is parented to a destroyed window.
  parent_ = owner;
  window->Destroy();
  if (toolbox) {
    toolbox->Show();
    // The sample may have changed while the toolbox was hidden, so its buttons are brought up to
    // date.
    toolbox->updateButtons();
  }
  return code == wxID_OK;
}

bool WxSampleDialogHost::runComposition(Element_Composition_Dlg& dialog) {
  WxCompositionDialog window(parent_, dialog);
  return window.ShowModal() == wxID_OK;
}
