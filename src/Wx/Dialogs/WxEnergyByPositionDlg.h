#pragma once
// The modeless "Energy by Position Distribution Options" window. "Apply" applies
// and stays open; "Close" and the close box ask the opener to destroy it through
// onClose. The opener calls closeFromOpener() before the simulation goes away or
// stops being displayed.

#include <functional>
#include <memory>

#include "Dialogs/DEpos_Dlg.h"
#include "Wx/Dialogs/WxSettingsDialog.h"

class wxGrid;

class WxEnergyByPositionDlg : public WxSettingsDialog {
 public:
  WxEnergyByPositionDlg(wxWindow* parent, std::unique_ptr<EnergyByPositionTarget> target,
                        std::function<void()> applyToView, std::function<void()> onClose);
  // Makes the panel inert and destroys the window (deferred, as wx requires).
  void closeFromOpener();
  DEpos_Dlg& presenter() { return dlg_; }

 private:
  void onControl(int id) override;

  DEpos_Dlg dlg_;
  std::function<void()> onClose_;
  wxGrid* regions_ = nullptr;
};
