/*
 * A wxDialog holding a reference to the Element_Composition_Dlg it shows, plus raw pointers to its
 * own controls, each null until the constructor builds it. The grid is the only control exposed to
 * callers, through grid().
 */
#pragma once
// The "Layer Chemical Composition" window over Element_Composition_Dlg. Writes to
// its controls use ChangeValue, so only the user's edits reach the handlers.
#include <wx/dialog.h>

#include "Dialogs/Element_Composition_Dlg.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxGrid;
class wxGridEvent;
class wxTextCtrl;

class WxCompositionDialog : public wxDialog {
 public:
  static constexpr int kDialogId = 130;

  WxCompositionDialog(wxWindow* parent, Element_Composition_Dlg& dialog);
  ~WxCompositionDialog() override;

  wxGrid* grid() { return grid_; }
  void done();

 private:
  void readAll();
  void writeAll();
  void refillGrid();
  void onCellChanged(wxGridEvent& event);
  void onNameText(wxCommandEvent& event);
  template <class F>
  void act(F&& step);

  // A reference rather than a copy, so the Element_Composition_Dlg must outlive this window.
  Element_Composition_Dlg& dialog_;
  wxComboBox* name_ = nullptr;
  wxTextCtrl* formula_ = nullptr;
  wxTextCtrl* density_ = nullptr;
  wxTextCtrl* virtualZ_ = nullptr;
  wxTextCtrl* virtualA_ = nullptr;
  wxTextCtrl* plasmon_ = nullptr;
  wxTextCtrl* workFunction_ = nullptr;
  wxCheckBox* userDensity_ = nullptr;
  wxCheckBox* userDistributions_ = nullptr;
  wxCheckBox* virtual_ = nullptr;
  wxButton* autoComplete_ = nullptr;
  wxGrid* grid_ = nullptr;
  int markRow_ = -1;
};
