// "Backscattered Electron Sensor Settings" (206) and its help (223).
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Dialogs/AdvBackSet_dlg.h"
#include "Wx/Dialogs/WxDialogCanvas.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"

namespace {

// Panel geometry: the matrix preview spans (50, 190) to (w + 70, 412) of a client
// area w + 120 wide; the filter graph sits around (125, 543).
constexpr int kMatrixPanelWidth = 424;
constexpr PixelPoint kMatrixOrigin{50, 190};
constexpr PixelPoint kFilterOrigin{110, 488};

// Builds a throwaway modal dialog with one static text per entry of kBackMatrixHelpLines and an OK
// button; it is destroyed when this returns.
void showBackMatrixHelp(wxWindow* parent) {
  wxDialog help(parent, wxID_ANY, "Help : load backscattered sensor matrix");
  auto* top = new wxBoxSizer(wxVERTICAL);
  for (const char* line : kBackMatrixHelpLines)
    top->Add(new wxStaticText(&help, wxID_ANY, line), 0, wxLEFT | wxRIGHT, 8);
  top->Add(new wxButton(&help, wxID_OK, "OK"), 0, wxALIGN_CENTER | wxALL, 8);
  help.SetSizerAndFit(top);
  help.ShowModal();
}

class WxAdvBackSetDlg : public WxSettingsDialog {
 public:
  WxAdvBackSetDlg(wxWindow* parent, int* wizardMode, OptionsAdvBackSet& sensor)
      : WxSettingsDialog(parent, AdvBackSet_dlg::kCaption), dlg_(wizardMode, sensor) {
    attach(dlg_);
    using D = AdvBackSet_dlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(check(this, D::IdUseSensor, "Use backscattered sensor settings"), 0, wxALL, 3);
    top->Add(editRow(this, D::IdWorkingDistance, "Working distance (mm):"), 0, wxEXPAND | wxALL, 3);
    auto* division = new wxStaticBoxSizer(wxHORIZONTAL, this, "Matrix Division size (mm):");
    division->Add(editRow(division->GetStaticBox(), D::IdDivisionX, "X"), 0, wxALL, 3);
    division->Add(editRow(division->GetStaticBox(), D::IdDivisionY, "Y"), 0, wxALL, 3);
    top->Add(division, 0, wxEXPAND | wxALL, 3);
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(editRow(this, D::IdPathText, "101x101 Matrix File :"), 1, wxALL, 3);
    file->Add(button(this, D::IdLoadFile, "Load file...", [this] { loadMatrix(); }), 0, wxALL, 3);
    file->Add(button(this, D::IdHelp, "?", [this] { showBackMatrixHelp(this); }), 0, wxALL, 3);
    file->Add(button(this, D::IdUpdateView, "Update View",
                     [this] {
                       // Only the matrix panel is repainted after updateView; the filter graph is
                       // left as it is.
                       dlg_.updateView();
                       matrix_->Refresh();
                     }),
              0, wxALL, 3);
    top->Add(file, 0, wxEXPAND);
    // The panel is 424 by 223 with its drawing origin at (50, 190); the painter is given 424 + 100
    // = 524 as the width to draw for.
    matrix_ = makeCanvasPanel(this, wxSize(kMatrixPanelWidth, 223), kMatrixOrigin, [this](Canvas2D& canvas) {
      dlg_.paintMatrixPreview(canvas, kMatrixPanelWidth + 100);
    });
    top->Add(matrix_, 0, wxALL, 5);
    auto* filter = new wxBoxSizer(wxHORIZONTAL);
    filter->Add(check(this, D::IdFilterByEnergy, "Filter BE by Energy"), 0, wxALL, 3);
    filter->Add(button(this, D::IdLoadFilter, "Load Filter Data", [this] { loadFilter(); }), 0, wxALL, 3);
    top->Add(filter);
    // The filter graph panel is 240 by 75, with its origin at (110, 488).
    filter_ = makeCanvasPanel(this, wxSize(240, 75), kFilterOrigin,
                              [this](Canvas2D& canvas) { dlg_.paintFilterGraph(canvas); });
    top->Add(filter_, 0, wxALL, 5);
    finishLayout(top, {{D::IdSaveDefaults, "Save Defaults"}, {IdLoadDefaults, "Load Defaults"}});
  }

 private:
  // Saving changes no view, but loading replaces both the matrix and the filter data, so the whole
  // dialog is repainted.
  void onControl(int id) override {
    if (id == AdvBackSet_dlg::IdSaveDefaults) dlg_.onSaveDefaults();
    if (id == IdLoadDefaults) {
      dlg_.onLoadDefaults();
      Refresh();  // the loaded matrix and filter
    }
  }

  // After a matrix file is loaded, only the matrix panel is repainted.
  void loadMatrix() {
    const std::string path = askOpenFilePath(this, kMatrixFileFilter, kMatrixFileExtension);
    // An empty path means the file dialog was cancelled: nothing is loaded and the preview stays
    // as it was.
    if (path.empty()) return;
    dlg_.loadMatrixFile(path);
    matrix_->Refresh();
  }

  void loadFilter() {
    // The notice comes before every file choice, even one that is then cancelled.
    showDialogMessage(this, {kFilterFileNotice, "Notice", MessageIcon::Information, 0});
    const std::string path = askOpenFilePath(this, kFilterFileFilter, kFilterFileExtension);
    if (path.empty()) return;
    // Only the filter graph is repainted, since the matrix preview is not touched.
    dlg_.loadFilterFile(path);
    filter_->Refresh();
  }

  AdvBackSet_dlg dlg_;
  wxWindow* matrix_ = nullptr;
  wxWindow* filter_ = nullptr;
};

}  // namespace

// wizardMode and sensor go straight to AdvBackSet_dlg; the result is whatever runModal returns.
int runBackscatteredSensorDialog(wxWindow* parent, int* wizardMode, OptionsAdvBackSet& sensor) {
  WxAdvBackSetDlg dialog(parent, wizardMode, sensor);
  return dialog.runModal();
}
