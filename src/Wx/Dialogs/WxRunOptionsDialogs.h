/*
 * Each window holds its model dialog by value, hands it out through model(), and routes extra
 * button ids to it in onControl.
 */
#pragma once
// The wx windows of the run-options and physics-model dialogs.

#include <memory>

#include "Dialogs/Options_Dlg.h"
#include "Dialogs/Physic_Model_Select_Dlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"

class WxOptionsDialog : public WxSettingsDialog {
 public:
  WxOptionsDialog(wxWindow* parent, int* wizardMode, OptionsRuntime& runtime);
  // The model holds the edited values; the window only shows them.
  Options_Dlg& model() { return dialog_; }

 protected:
  void onControl(int id) override;

 private:
  Options_Dlg dialog_;
};

// Built like WxOptionsDialog, with one more button and a check box routed through onControl.
class WxPhysicModelDialog : public WxSettingsDialog {
 public:
  WxPhysicModelDialog(wxWindow* parent, int* wizardMode, OptionsPhysicModel& models, const simulation_options& options);
  Physic_Model_Select_Dlg& model() { return dialog_; }

 protected:
  void onControl(int id) override;

 private:
  Physic_Model_Select_Dlg dialog_;
};

// What the opener's slots run: 0 when accepted, 1 otherwise.
int showWxRuntimeOptions(wxWindow* parent, int* wizardMode, OptionsRuntime& runtime);
int showWxPhysicModels(wxWindow* parent, int* wizardMode, OptionsPhysicModel& models,
                       const simulation_options& options);
