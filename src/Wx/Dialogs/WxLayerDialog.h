#pragma once
// The "Edit Layers" window over Layer_dlg: the region list with colour squares, the
// preview, the toolbox and the buttons. Run it with runModalByHand so the toolbox
// takes clicks.
#include "Dialogs/Layer_dlg.h"
#include "Wx/Dialogs/WxModalByHand.h"
#include "Wx/Dialogs/WxSampleDialogHost.h"
#include "Wx/Dialogs/WxSamplePreviewSlot.h"

class wxListCtrl;
class wxListEvent;
class WxSampleToolbox;

class WxLayerDialog : public WxModalByHandDialog {
 public:
  static constexpr int kDialogId = 140;

  WxLayerDialog(wxWindow* parent, int* wizardMode, quivex_simulator* simulator, quivex_sample& sample,
                simulation_options& options, ViewTransform* camera, Region_Library& library);
  ~WxLayerDialog() override;

  int run();
  void runCommand(int id);
  void refill();
  WxSampleToolbox* toolbox() { return toolbox_; }
  wxListCtrl* list() { return list_; }
  WxSampleDialogHost& host() { return host_; }
  wxWindow* importButton() { return importButton_; }
  Layer_dlg& dialog() { return dialog_; }

 private:
  void takeSelection();
  void onListClick(wxMouseEvent& event);
  // Escape and the close box.
  void close();

  WxSampleDialogHost host_;
  Layer_dlg dialog_;
  SamplePreviewWindow preview_;
  wxListCtrl* list_ = nullptr;
  WxSampleToolbox* toolbox_ = nullptr;
  wxWindow* importButton_ = nullptr;
};

// The opener's slot: the layer dialog on a simulation's defined sample, edited in
// place. 0 when it left changes (Layer_dlg::result).
int showLayerDialog(wxWindow* parent, int* wizardMode, quivex_simulator* simulator, quivex_sample& sample,
                    simulation_options& options, ViewTransform& camera, Region_Library& library);
