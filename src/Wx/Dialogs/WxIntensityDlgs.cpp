// "Intensity Graph Properties" (195) and "Intensity Color Theme " (226).
#include <wx/colordlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Dialogs/CIntensityOptionDlg.h"
#include "Dialogs/Intensity_Theme_dlg.h"
#include "Wx/Dialogs/WxDialogCanvas.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxSettingsDialog.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"
#include "Wx/Dialogs/WxThemeStripPreview.h"

namespace {

// Edits an OptionsIntensityTheme through Intensity_Theme_dlg: the name and author edits, Load and
// Save buttons, a stop bar the presenter paints, and a preview strip built from the presenter's
// stops.
class WxIntensityThemeDlg : public WxSettingsDialog {
 public:
  WxIntensityThemeDlg(wxWindow* parent, OptionsIntensityTheme& theme)
      : WxSettingsDialog(parent, Intensity_Theme_dlg::kCaption), dlg_(theme) {
    attach(dlg_);
    using D = Intensity_Theme_dlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(editRow(this, D::IdName, "Theme Name :"), 0, wxEXPAND | wxALL, 3);
    fields->Add(editRow(this, D::IdAuthor, "Author :"), 0, wxEXPAND | wxALL, 3);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    files->Add(button(this, D::IdLoad, "Load...", [this] { loadTheme(); }), 0, wxALL, 3);
    files->Add(button(this, D::IdSave, "Save...", [this] { saveTheme(); }), 0, wxALL, 3);
    fields->Add(files);
    main->Add(fields, 1, wxALL, 5);
    const PixelRect bar = D::kStopBar;
    auto* scale = new wxBoxSizer(wxVERTICAL);
    scale->Add(new wxStaticText(this, wxID_ANY, "100 %"));
    auto* pictures = new wxBoxSizer(wxHORIZONTAL);
    // The bar's rectangle is inclusive, hence the +1: left 10 and right 29 give a panel 20 pixels
    // wide. The origin handed to the canvas places the presenter's painting in dialog coordinates.
    stopBar_ = makeCanvasPanel(this, wxSize(bar.right - bar.left + 1, bar.bottom - bar.top + 1), {bar.left, bar.top},
                               [this](Canvas2D& canvas) { dlg_.paint(canvas); });
    // A left press adds a stop at that point; releasing the right button removes the stop there
    // and repaints both pictures.
    stopBar_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { addStop(e.GetPosition()); });
    stopBar_->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
      update([&] { dlg_.removeStop(toDialog(e.GetPosition())); });
      repaint();
    });
    pictures->Add(stopBar_, 0, wxRIGHT, 10);
    // The strip's size is the plain difference of kStrip's edges, and it starts from the
    // presenter's current stops.
    strip_ = createThemeStripPreview(this, wxSize(D::kStrip.right - D::kStrip.left, D::kStrip.bottom - D::kStrip.top),
                                     dlg_.stripStops());
    pictures->Add(strip_);
    scale->Add(pictures);
    scale->Add(new wxStaticText(this, wxID_ANY, "0 %"));
    main->Add(scale, 0, wxALL, 5);
    top->Add(main);
    finishLayout(top, {{D::IdSaveDefaults, "Save Defaults"}, {IdLoadDefaults, "Load Defaults"}});
  }

 private:
  // Panel pixels to the dialog's client coordinates, in which the stop bar is laid out.
  static PixelPoint toDialog(wxPoint p) {
    // A click at panel point (5, 7), with kStopBar's left at 10 and top at 20, maps to (15, 27).
    return {p.x + Intensity_Theme_dlg::kStopBar.left, p.y + Intensity_Theme_dlg::kStopBar.top};
  }

  void onControl(int id) override {
    // The two checks are independent; only loading defaults changes what is drawn, so only that
    // path repaints.
    if (id == IdLoadDefaults) {
      dlg_.onLoadDefaults();
      repaint();
    }
    if (id == Intensity_Theme_dlg::IdSaveDefaults) dlg_.onSaveDefaults();
  }

  // The stop bar and the strip are both refreshed, so the preview always follows the bar.
  void repaint() {
    stopBar_->Refresh();
    strip_->Refresh();
  }

  void addStop(wxPoint where) {
    const PixelPoint p = toDialog(where);
    // The point is tested against the bar before the colour chooser opens, so a click outside the
    // bar asks nothing; cancelling the chooser leaves the theme as it was.
    if (!Intensity_Theme_dlg::inStopBar(p)) return;
    wxColourDialog chooser(this);
    if (chooser.ShowModal() != wxID_OK) return;
    const wxColour colour = chooser.GetColourData().GetColour();
    // The channels are scaled from 0 to 255 down to 0 to 1: 255 becomes 1.0 and 128 becomes about
    // 0.502.
    update([&] { dlg_.addStop(p, {colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0}); });
    repaint();
  }

  void loadTheme() {
    // An empty path means the dialog was cancelled; a typed name without an extension takes the
    // theme extension unless a file of that exact name exists.
    const std::string path = askOpenFilePath(this, kThemeFileFilter, kThemeFileExtension);
    if (path.empty()) return;
    dlg_.loadTheme(path);
    repaint();
  }

  void saveTheme() {
    // With an empty initial path the dialog opens in the usual start folder; nothing is saved if
    // it is cancelled.
    if (std::optional<std::string> path = askSaveFilePath(this, kThemeFileFilter, kThemeFileExtension, ""))
      dlg_.saveTheme(*path);
  }

  Intensity_Theme_dlg dlg_;
  wxWindow* stopBar_ = nullptr;
  wxWindow* strip_ = nullptr;
};

// A resizable window: the region check list takes the spare width and the main row takes the spare
// height.
class WxIntensityOptionDlg : public WxSettingsDialog {
 public:
  WxIntensityOptionDlg(wxWindow* parent, quivex_sample* sample, OptionsIntensity& intensity)
      : WxSettingsDialog(parent, CIntensityOptionDlg::kCaption, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        dlg_(sample, intensity) {
    attach(dlg_);
    using D = CIntensityOptionDlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(radioBox(this, "Intensity", D::kIntensityGroup,
                       {"Backscattered Coefficients", "Backscattered Coefficients with Sensor",
                        "Secondary Electron Coefficients", "Absorbed Energy (Sum of selected regions)",
                        "Absorbed Energy With Diffusion", "Transmitted Coefficients",
                        "Transmitted Coefficients with Sensor"}),
              0, wxEXPAND | wxALL, 3);
    left->Add(radioBox(this, "Display Mode", D::kDisplayModeGroup, {"Projection", "Flat"}), 0, wxEXPAND | wxALL, 3);
    left->Add(radioBox(this, "Scale Coloration", D::kScaleGroup, {"Rainbow", "Black and White"}), 0,
              wxEXPAND | wxALL, 3);
    // The theme dialog runs modally on the presenter's working theme, and its result is ignored.
    left->Add(button(this, D::IdChooseTheme, "Choose Theme...",
                     [this] { runIntensityThemeDialog(this, dlg_.workingTheme()); }),
              0, wxALL, 3);
    main->Add(left, 0, wxALL, 3);
    main->Add(checkList(this, D::IdRegionList), 1, wxEXPAND | wxALL, 3);
    top->Add(main, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* range = new wxBoxSizer(wxVERTICAL);
    range->Add(editRow(this, D::IdMax, "Max:"), 0, wxEXPAND | wxALL, 3);
    range->Add(check(this, D::IdAutoscaleMax, "Autoscale Max"), 0, wxALL, 3);
    range->Add(editRow(this, D::IdMin, "Min:"), 0, wxEXPAND | wxALL, 3);
    range->Add(check(this, D::IdAutoscaleMin, "Autoscale Min"), 0, wxALL, 3);
    bottom->AddStretchSpacer();
    bottom->Add(range, 0, wxALL, 3);
    top->Add(bottom, 0, wxEXPAND);
    // Here the load button uses the presenter's own IdLoadIntensityDefaults, not the shared
    // IdLoadDefaults.
    finishLayout(top, defaultsButtons(D::IdSaveDefaults, D::IdLoadIntensityDefaults));
  }

 private:
  CIntensityOptionDlg dlg_;
};

}  // namespace

int runIntensityThemeDialog(wxWindow* parent, OptionsIntensityTheme& theme) {
  WxIntensityThemeDlg dialog(parent, theme);
  return dialog.runModal();
}

// The sample pointer is passed straight to the presenter.
int runIntensityOptionsDialog(wxWindow* parent, quivex_sample* sample, OptionsIntensity& intensity) {
  WxIntensityOptionDlg dialog(parent, sample, intensity);
  return dialog.runModal();
}
