/*
 * Declares the wx window that shows a Distribution_Dlg model, which it owns by value, alongside a
 * preview it owns through unique_ptr and two non-owning window pointers. rowsGrid and
 * energyByPosition each return one part of the layout, and control ids come back through
 * onControl. showWxDistributions opens the window for the given sample, options, camera and wizard
 * mode.
 */
#pragma once
// The wx window of the distributions dialog, with the sample preview and its toolbox
// beside the energy-by-position settings.

#include <memory>

#include "Dialogs/Distribution_Dlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsPreviews.h"

class WxSampleToolStrip;

class WxDistributionsDialog : public WxSettingsDialog {
 public:
  WxDistributionsDialog(wxWindow* parent, quivex_sample& sample, OptionsDistributions& distributions,
                        ViewTransform& camera, int* wizardMode);
  ~WxDistributionsDialog() override;

  Distribution_Dlg& model() { return dialog_; }
  WxSampleToolStrip* toolStrip() const { return toolStrip_; }

 protected:
  void onControl(int id) override;

 private:
  wxSizer* rowsGrid();
  wxSizer* energyByPosition();

  Distribution_Dlg dialog_;
  std::unique_ptr<DistributionPreview> preview_;
  wxWindow* previewWindow_ = nullptr;
  WxSampleToolStrip* toolStrip_ = nullptr;
};

int showWxDistributions(wxWindow* parent, quivex_sample& sample, OptionsDistributions& distributions,
                        ViewTransform& camera, int* wizardMode);
