// "Backscattered Electron Sensor Settings" (206) and its help (223).
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Dialogs/AdvBackSet_dlg.h"
#include "Dialogs/wx/WxDialogCanvas.h"
#include "Dialogs/wx/WxFieldDialog.h"
#include "Dialogs/wx/WxFileDialogs.h"
#include "Dialogs/wx/WxSettingsDialogs.h"

namespace {

// Panel geometry: the matrix preview spans (50, 190) to (w + 70, 412) of a client
// area w + 120 wide; the filter graph sits around (125, 543).
constexpr int kMatrixPanelWidth = 424;
// makeCanvasPanel shifts each panel's device origin by minus these points, so a painter drawing at
// (50, 190) lands on the matrix panel's top-left pixel.
constexpr PixelPoint kMatrixOrigin{50, 190};
constexpr PixelPoint kFilterOrigin{110, 488};

// A modal window with one static line per entry of kBackMatrixHelpLines, closed with OK.
void showBackMatrixHelp(wxWindow* parent) {
  wxDialog help(parent, wxID_ANY, "Help : load backscattered sensor matrix");
  auto* top = new wxBoxSizer(wxVERTICAL);
  for (const char* line : kBackMatrixHelpLines)
    top->Add(new wxStaticText(&help, wxID_ANY, line), 0, wxLEFT | wxRIGHT, 8);
  top->Add(new wxButton(&help, wxID_OK, "OK"), 0, wxALIGN_CENTER | wxALL, 8);
  help.SetSizerAndFit(top);
  help.ShowModal();
}

class WxAdvBackSetDlg : public WxFieldDialog {
 public:
  WxAdvBackSetDlg(wxWindow* parent, int* wizardMode, OptionsAdvBackSet& sensor)
      : WxFieldDialog(parent, "Backscattered Electron Sensor Settings"), dlg_(wizardMode, sensor) {
    using D = AdvBackSet_dlg;
    auto& c = dlg_.controls;
    auto* top = new wxBoxSizer(wxVERTICAL);
    addCheck(this, top, D::kUseSensorId, "Use backscattered sensor settings", &c.useSensor);
    addEdit(this, top, D::kWorkingDistanceId, "Working distance (mm):", &c.workingDistance);
    auto* division = new wxStaticBoxSizer(wxHORIZONTAL, this, "Matrix Division size (mm):");
    addEdit(division->GetStaticBox(), division, D::kDivisionXId, "X", &c.divisionX);
    addEdit(division->GetStaticBox(), division, D::kDivisionYId, "Y", &c.divisionY);
    top->Add(division, 0, wxEXPAND | wxALL, 3);
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    addEdit(this, file, D::kPathTextId, "101x101 Matrix File :", &c.pathText);
    addButton(this, file, D::kLoadFileId, "Load file...", [this] { loadMatrix(); });
    addButton(this, file, D::kHelpId, "?", [this] { showBackMatrixHelp(this); });
    // The typed values are pulled first so updateView sees them, then report pushes the controls
    // back and shows any error, and the preview is repainted.
    addButton(this, file, D::kUpdateViewId, "Update View", [this] {
      pullControls();
      report(dlg_.updateView());
      matrix_->Refresh();
    });
    top->Add(file, 0, wxEXPAND);
    // The painter receives kMatrixPanelWidth + 100, that is 524, as its width argument.
    matrix_ = makeCanvasPanel(this, wxSize(kMatrixPanelWidth, 223), kMatrixOrigin, [this](Canvas2D& canvas) {
      dlg_.paintMatrixPreview(canvas, kMatrixPanelWidth + 100);
    });
    top->Add(matrix_, 0, wxALL, 5);
    auto* filter = new wxBoxSizer(wxHORIZONTAL);
    addCheck(this, filter, D::kFilterByEnergyId, "Filter BE by Energy", &c.filterByEnergy);
    addButton(this, filter, D::kLoadFilterId, "Load Filter Data", [this] { loadFilter(); });
    top->Add(filter);
    filter_ = makeCanvasPanel(this, wxSize(240, 75), kFilterOrigin,
                              [this](Canvas2D& canvas) { dlg_.paintFilterGraph(canvas); });
    top->Add(filter_, 0, wxALL, 5);
    // Load refreshes the whole window so both previews repaint; defaultsRow then pushes the loaded
    // values into the controls.
    top->Add(defaultsRow(D::kSaveDefaultsId, D::kLoadDefaultsId, [this] { return dlg_.saveDefaults(); },
                         [this] {
                           dlg_.loadDefaults();
                           Refresh();
                         }),
             0, wxALL, 3);
    auto* wizard = new wxBoxSizer(wxHORIZONTAL);
    wizard->AddStretchSpacer();
    const std::pair<int, const char*> wizardButtons[] = {
        {D::kPreviousId, "<-- Previous"},
        {D::kWizardCancelId, "Cancel"},
        {D::kFinishId, "Finish"},
        {D::kNextId, "Next -->"}};
    // Pairs with wizardButtons by index: Previous sends 2, Cancel 4, Finish 3 and Next 1 to
    // dlg_.wizardButton.
    const int codes[] = {2, 4, 3, 1};
    for (int i = 0; i < 4; ++i) {
      const int code = codes[i];
      // Each button is shown only on a wizard page, and its click ends the dialog only if the
      // returned outcome is accepted.
      addButton(this, wizard, wizardButtons[i].first, wizardButtons[i].second,
                [this, code] { finishWith([this, code] { return dlg_.wizardButton(code); }); })
          ->Show(dlg_.isWizardPage());
    }
    top->Add(wizard, 0, wxEXPAND | wxALL, 5);
    wxSizer* okCancel = okCancelRow();
    top->Add(okCancel, 0, wxEXPAND | wxALL, 5);
    // On a wizard page OK and Cancel stay in the sizer but are hidden, leaving the wizard buttons
    // to finish the dialog.
    if (dlg_.isWizardPage()) {
      FindWindow(wxID_OK)->Hide();
      FindWindow(wxID_CANCEL)->Hide();
    }
    SetSizerAndFit(top);
    pushControls();
    // This handler replaces the default OK behaviour, so the modal loop ends only through
    // finishWith.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finishWith([this] { return dlg_.ok(); }); }, wxID_OK);
  }

 private:
  // An empty path means the file picker was cancelled. The controls are pulled before loading so
  // the load sees what has been typed.
  void loadMatrix() {
    const std::string path = askOpenFilePath(this, kMatrixFileFilter, "*.txt");
    if (path.empty()) return;
    pullControls();
    const auto failed = dlg_.loadMatrixFile(path);
    report(failed);
    matrix_->Refresh();
  }

  // The notice appears before every file pick. Unlike the matrix load, this path does not pull the
  // controls first.
  void loadFilter() {
    showMessageBox(kFilterFileNotice, "Notice", BoxIcon::Information, this);
    const std::string path = askOpenFilePath(this, kFilterFileFilter, ".dat");
    if (path.empty()) return;
    report(dlg_.loadFilterFile(path));
    filter_->Refresh();
  }

  AdvBackSet_dlg dlg_;
  // Both panels are owned by this window as their parent; they are kept here only so they can be
  // repainted.
  wxWindow* matrix_ = nullptr;
  wxWindow* filter_ = nullptr;
};

}  // namespace

// Returns 0 for OK and 1 otherwise, including when a wizard button ended the dialog with a code
// other than OK.
int runBackscatteredSensorDialog(wxWindow* parent, int* wizardMode, OptionsAdvBackSet& sensor) {
  WxAdvBackSetDlg dialog(parent, wizardMode, sensor);
  return runSettingsDialog(dialog);
}
