// "Intensity Graph Properties" (195) and "Intensity Color Theme " (226).
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/colordlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "Dialogs/CIntensityOptionDlg.h"
#include "Dialogs/Intensity_Theme_dlg.h"
#include "Dialogs/wx/WxDialogCanvas.h"
#include "Dialogs/wx/WxFieldDialog.h"
#include "Dialogs/wx/WxFileDialogs.h"
#include "Dialogs/wx/WxSettingsDialogs.h"
#include "Dialogs/wx/WxThemeStripPreview.h"

namespace {

// The theme editor has name and author edits, file load and save, a stop bar painted by
// Intensity_Theme_dlg, and a strip preview fed from its stops. On the bar a left click adds a
// coloured stop and a right click removes one.
class WxIntensityThemeDlg : public WxFieldDialog {
 public:
  WxIntensityThemeDlg(wxWindow* parent, OptionsIntensityTheme& theme)
      : WxFieldDialog(parent, "Intensity Color Theme "), dlg_(theme) {
    using D = Intensity_Theme_dlg;
    auto& c = dlg_.controls;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    auto* fields = new wxBoxSizer(wxVERTICAL);
    addEdit(this, fields, D::kNameId, "Theme Name :", &c.name);
    addEdit(this, fields, D::kAuthorId, "Author :", &c.author);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    addButton(this, files, D::kLoadId, "Load...", [this] { loadTheme(); });
    addButton(this, files, D::kSaveId, "Save...", [this] { saveTheme(); });
    fields->Add(files);
    // The save handler returns a default FieldError. The load handler calls changed(), because
    // loadDefaults replaces the working theme behind the widgets.
    fields->Add(defaultsRow(D::kSaveDefaultsId, D::kLoadDefaultsId,
                            [this] {
                              dlg_.saveDefaults();
                              return FieldError();
                            },
                            [this] {
                              dlg_.loadDefaults();
                              changed();
                            }));
    main->Add(fields, 1, wxALL, 5);
    const PixelRect bar = D::kStopBar;
    auto* scale = new wxBoxSizer(wxVERTICAL);
    scale->Add(new wxStaticText(this, wxID_ANY, "100 %"));
    auto* pictures = new wxBoxSizer(wxHORIZONTAL);
    // kStopBar's right and bottom are inclusive, hence the +1: left 10 and right 29 give a panel
    // 20 pixels wide. The strip below uses plain differences.
    stopBar_ = makeCanvasPanel(this, wxSize(bar.right - bar.left + 1, bar.bottom - bar.top + 1), {bar.left, bar.top},
                               [this](Canvas2D& canvas) { dlg_.paint(canvas); });
    stopBar_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { addStop(e.GetPosition()); });
    // Removal happens on button release, while adding happens on press and then opens the colour
    // chooser.
    stopBar_->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
      dlg_.removeStop(toDialog(e.GetPosition()));
      changed();
    });
    pictures->Add(stopBar_, 0, wxRIGHT, 10);
    strip_ = createThemeStripPreview(this, wxSize(D::kStrip.right - D::kStrip.left, D::kStrip.bottom - D::kStrip.top),
                                     dlg_.stripStops());
    pictures->Add(strip_);
    scale->Add(pictures);
    scale->Add(new wxStaticText(this, wxID_ANY, "0 %"));
    main->Add(scale, 0, wxALL, 5);
    top->Add(main);
    finishLayout(top, [this] { return dlg_.ok(); });
  }

 private:
  // Panel pixels to the dialog's client coordinates, in which the stop bar is laid out.
  static PixelPoint toDialog(wxPoint p) {
    // Example: a click at panel (5, 3) with the bar at left 40, top 12 maps to dialog (45, 15),
    // the space in which inStopBar and the stop edits work.
    return {p.x + Intensity_Theme_dlg::kStopBar.left, p.y + Intensity_Theme_dlg::kStopBar.top};
  }

  // Called after any change to the working theme: widgets are reloaded from the controls and both
  // pictures repaint.
  void changed() {
    pushControls();
    stopBar_->Refresh();
    strip_->Refresh();
  }

  void addStop(wxPoint where) {
    const PixelPoint p = toDialog(where);
    // A miss is rejected in dialog coordinates before any colour chooser opens.
    if (!Intensity_Theme_dlg::inStopBar(p)) return;
    wxColourDialog chooser(this);
    if (chooser.ShowModal() != wxID_OK) return;
    const wxColour colour = chooser.GetColourData().GetColour();
    // Channels go from 0–255 to 0–1, so 255 gives 1.0 and 128 gives about 0.502.
    dlg_.addStop(p, {colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0});
    changed();
  }

  void loadTheme() {
    const std::string path = askOpenFilePath(this, kThemeFileFilter, kThemeFileExtension);
    // An empty path is taken as a cancelled chooser.
    if (path.empty()) return;
    dlg_.loadTheme(path);
    changed();
  }

  void saveTheme() {
    // The widgets are copied into the working copy first, so a name or author typed but not yet
    // applied is written too.
    pullControls();
    // With no initial path, the chooser opens with no suggested directory or name.
    const std::optional<std::string> path = askSaveFilePath(this, kThemeFileFilter, kThemeFileExtension, "");
    if (!path) return;
    // A failure message is shown over this dialog; success shows nothing.
    if (auto failed = dlg_.saveTheme(*path)) showDialogMessage(this, *failed);
  }

  Intensity_Theme_dlg dlg_;
  wxWindow* stopBar_ = nullptr;
  wxWindow* strip_ = nullptr;
};

class WxIntensityOptionDlg : public WxFieldDialog {
 public:
  WxIntensityOptionDlg(wxWindow* parent, quivex_sample* sample, OptionsIntensity& intensity)
      : WxFieldDialog(parent, "Intensity Graph Properties", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        dlg_(sample, intensity) {
    using D = CIntensityOptionDlg;
    auto& c = dlg_.controls;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    // The seven ids from kIntensityRadioIds pair in order with the seven labels below.
    const std::vector<int> ids(std::begin(D::kIntensityRadioIds), std::end(D::kIntensityRadioIds));
    addRadioGroup(this, left, "Intensity", ids,
                  {"Backscattered Coefficients", "Backscattered Coefficients with Sensor",
                   "Secondary Electron Coefficients", "Absorbed Energy (Sum of selected regions)",
                   "Absorbed Energy With Diffusion", "Transmitted Coefficients",
                   "Transmitted Coefficients with Sensor"},
                  &c.intensityType);
    for (int id : ids)
      if (!D::isShown(id)) FindWindow(id)->Hide();
    addRadioGroup(this, left, "Display Mode", {D::kProjectionId, D::kFlatId}, {"Projection", "Flat"}, &c.displayMode);
    addRadioGroup(this, left, "Scale Coloration", {D::kRainbowId, D::kBlackAndWhiteId}, {"Rainbow", "Black and White"},
                  &c.scaleColouring);
    addButton(this, left, D::kChooseThemeId, "Choose Theme...",
              [this] { runIntensityThemeDialog(this, dlg_.workingTheme()); });
    main->Add(left, 0, wxALL, 3);
    // The region list is tied to no control field: its checks are copied in by hand after
    // pushControls and copied back out when OK is pressed.
    regions_ = new wxCheckListBox(this, D::kRegionTreeId);
    for (const auto& region : c.regions) regions_->Append(wxString::FromUTF8(region.name));
    main->Add(regions_, 1, wxEXPAND | wxALL, 3);
    top->Add(main, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* range = new wxBoxSizer(wxVERTICAL);
    addEdit(this, range, D::kMaxId, "Max:", &c.maximum);
    addCheck(this, range, D::kAutoscaleMaxId, "Autoscale Max", &c.autoscaleMaximum);
    addEdit(this, range, D::kMinId, "Min:", &c.minimum);
    addCheck(this, range, D::kAutoscaleMinId, "Autoscale Min", &c.autoscaleMinimum);
    bottom->AddStretchSpacer();
    bottom->Add(range, 0, wxALL, 3);
    top->Add(bottom, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    addDefaultsRow(buttons, dlg_);
    buttons->Add(okCancelRow(), 1, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    // Laid out here rather than through finishLayout, so the first pushControls and the OK handler
    // are set up by hand below.
    SetSizerAndFit(top);
    pushControls();
    // Index i matches the order in which the regions were appended.
    for (std::size_t i = 0; i < c.regions.size(); ++i) regions_->Check(i, c.regions[i].checked);
    // Bound to wxID_OK only, so the checks reach dlg_.controls before finishWith runs dlg_.ok(),
    // and other buttons are unaffected.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          for (std::size_t i = 0; i < dlg_.controls.regions.size(); ++i)
            dlg_.controls.regions[i].checked = regions_->IsChecked(i);
          finishWith([this] { return dlg_.ok(); });
        },
        wxID_OK);
  }

 private:
  CIntensityOptionDlg dlg_;
  wxCheckListBox* regions_ = nullptr;
};

}  // namespace

int runIntensityThemeDialog(wxWindow* parent, OptionsIntensityTheme& theme) {
  WxIntensityThemeDlg dialog(parent, theme);
  return runSettingsDialog(dialog);
}

int runIntensityOptionsDialog(wxWindow* parent, quivex_sample* sample, OptionsIntensity& intensity) {
  WxIntensityOptionDlg dialog(parent, sample, intensity);
  return runSettingsDialog(dialog);
}
