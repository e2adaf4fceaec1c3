#pragma once
// The sample toolbox: seven toggle buttons over the toolbox state, as a strip inside a
// dialog (the distributions dialog, which runs modal: a window of its own would get no
// input) or as the modeless "Toolbox" beside the sample dialogs. The owner destroys the
// toolbox window with Destroy().
#include <map>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "Dialogs/SampleTools_dlg.h"

class wxToggleButton;

class WxSampleToolStrip : public wxPanel {
 public:
  // orientation: wxVERTICAL or wxHORIZONTAL.
  WxSampleToolStrip(wxWindow* parent, SamplePreview* preview, const quivex_sample* sample, ViewTransform* camera,
                    int orientation);

  void updateButtons();
  SampleTools_dlg& tools() { return tools_; }
  void onButton(int id);
  // The button of a toolbox id, for tests and tips.
  wxToggleButton* button(int id) const;

 private:
  void showPressed();
  SampleTools_dlg tools_;
  std::map<int, wxToggleButton*> buttons_;
};

class WxSampleToolbox : public wxDialog {
 public:
  static constexpr int kDialogId = 208;

  // Shown with its right edge on the parent's left edge, tops level (right of the
  // parent where the screen leaves no room on its left), and kept there as the
  // parent moves.
  WxSampleToolbox(wxWindow* parent, SamplePreview* preview, const quivex_sample* sample, ViewTransform* camera);

  void updateButtons() { strip_->updateButtons(); }
  SampleTools_dlg& tools() { return strip_->tools(); }
  void onButton(int id) { strip_->onButton(id); }

 private:
  // Beside owner (its parent dialog), or at the corner of the screen without one.
  void placeBeside(wxWindow* owner);

  WxSampleToolStrip* strip_;
};
