#pragma once
// The modeless "Toolbox" beside a sample preview: seven toggle buttons over the
// toolbox state. The owner destroys it with Destroy().
#include <map>

#include <wx/dialog.h>

#include "Dialogs/SampleTools_dlg.h"

class wxToggleButton;

class WxSampleToolbox : public wxDialog {
 public:
  // Shown with its right edge on the parent's left edge, tops level.
  WxSampleToolbox(wxWindow* parent, SamplePreview* preview, const quivex_sample* sample, ViewTransform* camera);

  void updateButtons();
  SampleTools_dlg& tools() { return tools_; }
  void onButton(int id);

 private:
  void showPressed();
  SampleTools_dlg tools_;
  std::map<int, wxToggleButton*> buttons_;
};
