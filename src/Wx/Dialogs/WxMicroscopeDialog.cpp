/*
 * Builds the wx window of a Micro_Dlg model. A column of tool toggle buttons stands left of the
 * scan-point preview, with the mouse-position and point-count rows under it, the settings column
 * to the right and a row of buttons at the bottom. The constructor attaches the model, creates the
 * preview and hands it to the model, and builds a MicroTools_dlg on that preview and the model's
 * working sample. Only after the controls exist does it run initDialog, create the tools, mirror
 * the tool states into the toggles and copy the model into the controls. onControl sends settings
 * ids to the model's handlers and every other id to the tools, then mirrors the tool states again.
 * showWxMicroscopeSettings runs the window as a stack-allocated modal dialog.
 */
#include "Wx/Dialogs/WxMicroscopeDialog.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/tooltip.h>

#include "Dialogs/Help_Scan_Points_dlg.h"
#include "Wx/Dialogs/WxFileDialogs.h"

namespace {
// Pixel border used around most items.
const int kBorder = 4;
}  // namespace

WxMicroscopeDialog::WxMicroscopeDialog(wxWindow* parent, simulation_* simulation, ViewTransform& camera,
                                       int* wizardMode)
    : WxSettingsDialog(parent, Micro_Dlg::kCaption, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      dialog_(simulation, camera, wizardMode) {
  attach(dialog_);
  // The preview window is owned by wx as a child of the dialog, while the ScanPointPreview it
  // draws is owned here through preview_.
  ScanPointPreviewWindow made = createScanPointPreviewWindow(this, dialog_);
  previewWindow_ = made.window;
  preview_ = std::move(made.preview);
  dialog_.setPreview(preview_.get());
  // tools_ needs preview_ to exist, so it is built after the preview.
  tools_ = std::make_unique<MicroTools_dlg>(*preview_, dialog_.workingSample(), camera);

  using D = Micro_Dlg;
  // The tools stand in a column beside the preview: in a row above it they made the
  // dialog wider than a 1024-pixel screen.
  auto* tooled = new wxBoxSizer(wxHORIZONTAL);
  tooled->Add(toolStrip(), 0, wxALL, kBorder);
  tooled->Add(previewWindow_, 1, wxEXPAND | wxALL, kBorder);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(tooled, 1, wxEXPAND);
  auto* mouse = new wxStaticBoxSizer(wxHORIZONTAL, this, "Mouse Position (nm)");
  mouse->Add(editRow(this, D::IdMouseX, "X :"), 0, wxALL, kBorder);
  mouse->Add(editRow(this, D::IdMouseY, "Y :"), 0, wxALL, kBorder);
  mouse->Add(editRow(this, D::IdMouseZ, "Z :"), 0, wxALL, kBorder);
  mouse->Add(button(this, D::IdAddPoint, "Add Point"), 0, wxALL, kBorder);
  left->Add(mouse, 0, wxEXPAND | wxALL, kBorder);
  // The scan points' count and their import share a row, under the preview: the
  // settings column alone is as tall as a 768-pixel screen allows.
  auto* count = new wxBoxSizer(wxHORIZONTAL);
  count->Add(editRow(this, D::IdPointCount, "Number of Points:"), 0, wxALL, kBorder);
  // The count can only be read; the dialog sets it.
  static_cast<wxTextCtrl*>(control(D::IdPointCount))->SetEditable(false);
  count->Add(button(this, D::IdImport, "Import..."), 0, wxALL, kBorder);
  count->Add(button(this, D::IdImportHelp, "?"), 0, wxALL, kBorder);
  left->Add(count, 0, wxALIGN_CENTER_HORIZONTAL);

  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(left, 1, wxEXPAND);
  body->Add(settingsColumn(), 0, wxEXPAND | wxALL, kBorder);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(body, 1, wxEXPAND);
  // Load Defaults uses the settings dialog's own id, not one of Micro_Dlg's.
  top->Add(dialogButtons(this, {{IdLoadDefaults, "Load Defaults"}, {D::IdSaveDefaults, "Save Defaults"}}), 0,
           wxEXPAND | wxALL, kBorder);
  SetSizer(top);
  control(D::IdImport)->SetToolTip("Import scan points");
  // Makes edits of the beam diameter and spacing reach onControl, where the model reacts to each
  // change.
  notifyOnChange(D::IdBeamDiameter);
  notifyOnChange(D::IdSpacing);
  // The wheel anywhere over the dialog zooms the preview.
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    // Forwards wheel events from other windows to the preview's handler. An event whose object is
    // already the preview is not sent again, so a wheel event cannot go round twice.
    if (event.GetEventObject() != previewWindow_) previewWindow_->GetEventHandler()->ProcessEvent(event);
  });

  // The model is filled before the tools are created and before fromModel copies its values into
  // the controls. SetSizeHints comes last, so the minimum size covers every control.
  dialog_.initDialog();
  tools_->create();
  showToolStates();
  fromModel();
  top->SetSizeHints(this);
}

WxMicroscopeDialog::~WxMicroscopeDialog() {
  // The preview reads the working copies: it goes first.
  delete previewWindow_;
  // Runs while dialog_ and tools_ still exist, because members are destroyed only after the
  // destructor body.
  preview_.reset();
}

wxSizer* WxMicroscopeDialog::toolStrip() {
  auto* strip = new wxBoxSizer(wxVERTICAL);
  // Each toggle is registered with add, so control(id) and setChecked can reach it by its id.
  auto toggle = [this, strip](int id, const char* text) {
    auto* made = new wxToggleButton(this, id, text);
    add(id, made);
    strip->Add(made, 0, wxEXPAND | wxBOTTOM, 2);
  };
  // One toggle for each tool MicroTools_dlg lists, then Change View as a toggle and Reset as a
  // plain button.
  for (const MicroTools_dlg::Tool& tool : MicroTools_dlg::tools()) toggle(tool.id, tool.label);
  toggle(MicroTools_dlg::IdChangeView, "Change View");
  strip->Add(button(this, MicroTools_dlg::IdReset, "Reset"), 0, wxEXPAND);
  return strip;
}

wxSizer* WxMicroscopeDialog::settingsColumn() {
  using D = Micro_Dlg;
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* microscope = new wxStaticBoxSizer(wxVERTICAL, this, "Microscope");
  microscope->Add(editRow(this, D::IdEnergy, "Energy:", "keV"), 0, wxEXPAND | wxALL, kBorder);
  microscope->Add(check(this, D::IdSecondaryElectrons, "Generate Secondary Electrons"), 0, wxALL, kBorder);
  column->Add(microscope, 0, wxEXPAND | wxBOTTOM, kBorder);

  auto* electrons = new wxStaticBoxSizer(wxVERTICAL, this, "Electrons");
  electrons->Add(editRow(this, D::IdElectrons, "Number of simulated electrons:"), 0, wxEXPAND | wxALL, kBorder);
  electrons->Add(check(this, D::IdKeepPointDistributions, "Conserve Data For Each Simulated Points (Distributions)"),
                 0, wxALL, kBorder);
  auto* noiseRow = new wxBoxSizer(wxHORIZONTAL);
  noiseRow->Add(check(this, D::IdSimulateNoise, "Simulate Noise"), 0, wxALL, kBorder);
  // The radio ids are matched to the labels in order: the first id gets the first label.
  noiseRow->Add(radioBox(this, "", {D::IdShotNoise, D::IdPercentageNoise}, {"Shot Noise", "Percentage"}), 0);
  noiseRow->Add(edit(this, D::IdNoisePercentage), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
  noiseRow->Add(new wxStaticText(this, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  electrons->Add(noiseRow, 0, wxEXPAND);
  column->Add(electrons, 0, wxEXPAND | wxBOTTOM, kBorder);

  auto* beam = new wxStaticBoxSizer(wxVERTICAL, this, "Beam");
  beam->Add(editRow(this, D::IdBeamDiameter, "Beam diameter(nm):"), 0, wxEXPAND | wxALL, kBorder);
  beam->Add(editRow(this, D::IdSpacing, "Spacing (nm):"), 0, wxEXPAND | wxALL, kBorder);
  column->Add(beam, 0, wxEXPAND | wxBOTTOM, kBorder);

  auto* advanced = new wxBoxSizer(wxVERTICAL);
  advanced->Add(label(this, D::IdAdvancedLabel, "Advanced Beam Properties"), 0, wxALL, kBorder);
  advanced->Add(check(this, D::IdAdvanced, "Enable advanced settings"), 0, wxALL, kBorder);
  advanced->Add(editRow(this, D::IdSemiAngle, "Beam Semi-Angle", "mrad", 1477, 1478), 0, wxEXPAND | wxALL, kBorder);
  auto* distribution = new wxBoxSizer(wxHORIZONTAL);
  distribution->Add(radioBox(this, "", {D::IdUniform, D::IdGaussian}, {"Uniform", "Gaussian"}), 0);
  distribution->Add(editRow(this, D::IdVariance, "Variance", "", 1485), 1, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
  advanced->Add(distribution, 0, wxEXPAND);
  auto* scanning = new wxBoxSizer(wxHORIZONTAL);
  // The three scan-plane choices come from the model's kScanPlaneGroup ids; onControl sends all
  // three to onScanPlane.
  scanning->Add(radioBox(this, "", D::kScanPlaneGroup, {"XY Scan", "XZ Scan", "YZ Scan"}), 0);
  auto* planes = new wxBoxSizer(wxVERTICAL);
  planes->Add(editRow(this, D::IdPlaneZ, "Z (Focal Point) at :", "nm", 1479, 1480), 0, wxEXPAND | wxALL, 2);
  planes->Add(editRow(this, D::IdPlaneY, "Y Plane at :", "nm", 1481, 1482), 0, wxEXPAND | wxALL, 2);
  planes->Add(editRow(this, D::IdPlaneX, "X Plane at :", "nm", 1483, 1484), 0, wxEXPAND | wxALL, 2);
  scanning->Add(planes, 1, wxEXPAND);
  advanced->Add(scanning, 0, wxEXPAND);
  column->Add(advanced, 0, wxEXPAND | wxBOTTOM, kBorder);

  auto* rotation = new wxStaticBoxSizer(wxHORIZONTAL, this, "Sample Rotation");
  rotation->Add(editRow(this, D::IdRotationY, "Y Axis :"), 0, wxALL, kBorder);
  rotation->Add(editRow(this, D::IdRotationZ, "Z Axis :"), 0, wxALL, kBorder);
  rotation->Add(button(this, D::IdApplyRotation, "Apply"), 0, wxALL, kBorder);
  column->Add(rotation, 0, wxEXPAND | wxBOTTOM, kBorder);
  return column;
}

void WxMicroscopeDialog::showToolStates() {
  // Sets each tool toggle, and Change View, to the tools' pressed state. Reset is left out because
  // it is a plain button.
  for (int id : {MicroTools_dlg::IdTranslation, MicroTools_dlg::IdZoom, MicroTools_dlg::IdSinglePoint,
                 MicroTools_dlg::IdLine, MicroTools_dlg::IdArea, MicroTools_dlg::IdDelete, MicroTools_dlg::IdChangeView})
    dialog_.controls().setChecked(id, tools_->isPressed(id));
}

void WxMicroscopeDialog::onControl(int id) {
  using D = Micro_Dlg;
  switch (id) {
    case D::IdAdvanced: dialog_.onAdvancedToggled(); break;
    case D::IdSimulateNoise: dialog_.onNoiseToggled(); break;
    case D::IdScanXY:
    case D::IdScanXZ:
    case D::IdScanYZ: dialog_.onScanPlane(); break;
    case D::IdGaussian: dialog_.onGaussian(); break;
    case D::IdUniform: dialog_.onUniform(); break;
    case D::IdShotNoise: dialog_.onShotNoise(); break;
    case D::IdPercentageNoise: dialog_.onPercentageNoise(); break;
    case D::IdBeamDiameter: dialog_.onBeamDiameterChanged(); break;
    case D::IdSpacing: dialog_.onSpacingChanged(); break;
    case D::IdAddPoint: dialog_.onAddPoint(); break;
    case D::IdApplyRotation: dialog_.onApplyRotation(); break;
    case IdLoadDefaults: dialog_.onLoadDefaults(); break;
    case D::IdSaveDefaults: dialog_.onSaveDefaults(); break;
    case D::IdImportHelp: showScanPointsHelp(this); break;
    case D::IdImport: {
      const std::string path =
          askOpenFilePath(this, "Microscope Dialog Settings (*.txt)|*.txt||", D::kImportDefaultExtension);
      if (!path.empty()) dialog_.importScanPoints(path);
      break;
    }
    default:
      // Any other id, such as a tool toggle, Change View or Reset, goes to the tools. The toggles
      // are then reset to match what the tools hold after the press.
      tools_->onButton(id);
      showToolStates();
      break;
  }
}

int showWxMicroscopeSettings(wxWindow* parent, simulation_* simulation, ViewTransform& camera, int* wizardMode) {
  // The dialog lives on the stack, so it is destroyed when the function returns runModal's code.
  WxMicroscopeDialog dialog(parent, simulation, camera, wizardMode);
  return dialog.runModal();
}

void showScanPointsHelp(wxWindow* parent) {
  wxDialog help(parent, wxID_ANY, Help_Scan_Points_dlg::kCaption);
  auto* text = new wxBoxSizer(wxVERTICAL);
  // One static text for each help line, followed by an OK button at the right.
  for (const char* line : Help_Scan_Points_dlg::lines()) text->Add(new wxStaticText(&help, wxID_ANY, line), 0, wxLEFT | wxRIGHT, 10);
  text->Add(help.CreateButtonSizer(wxOK), 0, wxALIGN_RIGHT | wxALL, 10);
  help.SetSizerAndFit(text);
  help.ShowModal();
}
