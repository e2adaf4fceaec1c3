/*
 * Builds the Distributions settings window over a Distribution_Dlg. It holds a grid of
 * distribution rows, a range-mode radio box, the energy-by-position group, a sample tool strip and
 * a preview. The constructor attaches the model, creates the preview and hands it to the model,
 * lays everything out, registers the edits that report losing focus, and only then runs initDialog
 * and fromModel. onControl maps each control id to the model's handler. The destructor removes the
 * preview window before the preview object it belongs to.
 */
#include "Wx/Dialogs/WxDistributionsDialog.h"

#include <wx/choice.h>
#include <wx/stattext.h>

#include "Wx/Dialogs/WxSampleToolbox.h"

namespace {

// Border in pixels around each section.
const int kBorder = 4;

// True only for the nine centre and size edits listed below, whose focus loss goes to
// onGridEditFocusLost.
bool isGridEdit(int id) {
  using D = Distribution_Dlg;
  for (int edit : {D::IdCentreX, D::IdCentreY, D::IdCentreZ, D::IdCartesianSizeX, D::IdCartesianSizeY,
                   D::IdCartesianSizeZ, D::IdSphereSize, D::IdCylinderRadiusSize, D::IdCylinderHeightSize})
    if (edit == id) return true;
  return false;
}

// A row's text as the first part of its edits' names: "Distribution of the surface
// radius of BE." gives "Distribution of the surface radius of BE, Divisions".
std::string rowName(const char* label, const char* column) {
  std::string name = label;
  // A label without a trailing period is used whole.
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name + ", " + column;
}

}  // namespace

WxDistributionsDialog::WxDistributionsDialog(wxWindow* parent, quivex_sample& sample,
                                             OptionsDistributions& distributions, ViewTransform& camera,
                                             int* wizardMode)
    : WxSettingsDialog(parent, Distribution_Dlg::kCaption), dialog_(sample, distributions, camera, wizardMode) {
  attach(dialog_);
  DistributionPreviewWindow made = createDistributionPreviewWindow(this, dialog_);
  previewWindow_ = made.window;
  // preview_ owns the preview object; the model and the window only receive its pointer.
  preview_ = std::move(made.preview);
  dialog_.setPreview(preview_.get());

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(rowsGrid(), 0, wxEXPAND | wxALL, kBorder);
  auto* lower = new wxBoxSizer(wxHORIZONTAL);
  lower->Add(radioBox(this, "Max Range Parameters", Distribution_Dlg::kRangeModeGroup,
                      {"Simulated", "Kanaya & Okayama", "Hovington", "Fixed"}),
             0, wxALL, kBorder);
  lower->Add(energyByPosition(), 0, wxALL, kBorder);
  // The sample toolbox steers the preview, not the main view's mouse mode.
  toolStrip_ = new WxSampleToolStrip(this, made.samplePreview, &dialog_.sample(), &dialog_.camera(), wxVERTICAL);
  lower->Add(toolStrip_, 0, wxALL, kBorder);
  lower->Add(previewWindow_, 1, wxEXPAND | wxALL, kBorder);
  top->Add(lower, 1, wxEXPAND);
  top->Add(dialogButtons(this, {{IdLoadDefaults, "Load Defaults"}, {Distribution_Dlg::IdSaveDefaults, "Save Defaults"}}),
           0, wxEXPAND | wxALL, kBorder);
  SetSizer(top);
  // The minimum and maximum of each row, and the nine grid edits, report focus loss so that
  // onControl sees them.
  for (const Distribution_Dlg::Row& row : Distribution_Dlg::rows()) {
    notifyOnFocusLost(row.minimum);
    notifyOnFocusLost(row.maximum);
  }
  for (int id : {Distribution_Dlg::IdCentreX, Distribution_Dlg::IdCentreY, Distribution_Dlg::IdCentreZ,
                 Distribution_Dlg::IdCartesianSizeX, Distribution_Dlg::IdCartesianSizeY,
                 Distribution_Dlg::IdCartesianSizeZ, Distribution_Dlg::IdSphereSize,
                 Distribution_Dlg::IdCylinderRadiusSize, Distribution_Dlg::IdCylinderHeightSize})
    notifyOnFocusLost(id);
  // Wheel events reaching the dialog are forwarded to the preview. The preview's own events are
  // left alone, so the preview never receives them a second time.
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    if (event.GetEventObject() != previewWindow_) previewWindow_->GetEventHandler()->ProcessEvent(event);
  });
  // The model is initialised before fromModel fills the controls. Sizing comes last, once every
  // control exists.
  dialog_.initDialog();
  fromModel();
  top->SetSizeHints(this);
}

WxDistributionsDialog::~WxDistributionsDialog() {
  // Members are destroyed before the wxWindow base destroys its children, so without this delete
  // the window would outlive preview_ and dialog_.
  delete previewWindow_;  // it reads the working copy
  preview_.reset();
}

wxSizer* WxDistributionsDialog::rowsGrid() {
  // Six columns: label, enable check, log check, divisions, min and max. Column 0 grows so that
  // labels take any extra width.
  auto* grid = new wxFlexGridSizer(6, 2, 6);
  grid->AddGrowableCol(0);
  for (const char* heading : {"", "", "Collect data\nlogarithmically", "Divisions", "Min", "Max"})
    grid->Add(new wxStaticText(this, wxID_ANY, heading), 0, wxALIGN_BOTTOM);
  for (const Distribution_Dlg::Row& row : Distribution_Dlg::rows()) {
    grid->Add(new wxStaticText(this, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
    // The enable and log checks have no text; the heading row labels them.
    grid->Add(check(this, row.enable, ""), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(check(this, row.log, ""), 0, wxALIGN_CENTER);
    grid->Add(edit(this, row.divisions), 0);
    grid->Add(edit(this, row.minimum), 0);
    grid->Add(edit(this, row.maximum), 0);
    // For the Min edit of a row labelled "A.", the name is "A, Min".
    nameControl(row.divisions, rowName(row.label, "Divisions"));
    nameControl(row.minimum, rowName(row.label, "Min"));
    nameControl(row.maximum, rowName(row.label, "Max"));
  }
  // The X-ray row: kept for its values, never shown.
  grid->Add(new wxStaticText(this, wxID_ANY, ""), 0);
  grid->Add(check(this, Distribution_Dlg::IdXRayEnabled, "Generate X-Ray"), 0);
  grid->Add(check(this, Distribution_Dlg::IdXRayLog, ""), 0);
  grid->Add(edit(this, Distribution_Dlg::IdXRayDivisions), 0);
  // The X-ray row fills four cells, so two spacers complete its six-column row.
  grid->AddSpacer(0);
  grid->AddSpacer(0);
  return grid;
}

wxSizer* WxDistributionsDialog::energyByPosition() {
  using D = Distribution_Dlg;
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(check(this, D::IdEnergyByPosition, "Distribution of energy by position"), 0, wxALL, 2);
  box->Add(check(this, D::IdPointSpreadFunction, "PointSpreadFucntion"), 0, wxALL, 2);
  auto* layout = new wxChoice(this, D::IdGridLayout);
  for (const char* item : D::kGridLayouts) layout->Append(item);
  // The choice is built here rather than by a helper, so it is registered under its id by hand.
  add(D::IdGridLayout, layout);
  box->Add(layout, 0, wxALL, 2);
  auto* centre = new wxBoxSizer(wxHORIZONTAL);
  centre->Add(new wxStaticText(this, wxID_ANY, "Center (nm):"), 0, wxALIGN_CENTER_VERTICAL);
  for (int id : {D::IdCentreX, D::IdCentreY, D::IdCentreZ}) centre->Add(edit(this, id), 0, wxLEFT, 2);
  const char* const axes[] = {"X", "Y", "Z"};
  const int centres[] = {D::IdCentreX, D::IdCentreY, D::IdCentreZ};
  const int sizes[] = {D::IdCartesianSizeX, D::IdCartesianSizeY, D::IdCartesianSizeZ};
  const int divisions[] = {D::IdCartesianDivisionsX, D::IdCartesianDivisionsY, D::IdCartesianDivisionsZ};
  for (int axis = 0; axis < 3; ++axis) {
    // For axis 1, this gives "Center (nm) Y", "Cartesian Size (nm) Y" and "Cartesian Divisions Y".
    nameControl(centres[axis], std::string("Center (nm) ") + axes[axis]);
    nameControl(sizes[axis], std::string("Cartesian Size (nm) ") + axes[axis]);
    nameControl(divisions[axis], std::string("Cartesian Divisions ") + axes[axis]);
  }
  box->Add(centre, 0, wxALL, 2);
  box->Add(radioBox(this, "Position :", D::kPositionGroup, {"Absolute", "Relative to the scan point"}), 0, wxALL, 2);
  // Four columns: a header row of "Cartesian", X, Y and Z, then Size, then Divisions, then a blank
  // cell followed by the three log checks.
  auto* cartesian = new wxFlexGridSizer(4, 2, 2);
  cartesian->Add(new wxStaticText(this, wxID_ANY, "Cartesian"));
  for (const char* axis : {"X", "Y", "Z"}) cartesian->Add(new wxStaticText(this, wxID_ANY, axis));
  cartesian->Add(new wxStaticText(this, wxID_ANY, "Size (nm):"));
  for (int id : {D::IdCartesianSizeX, D::IdCartesianSizeY, D::IdCartesianSizeZ}) cartesian->Add(edit(this, id));
  cartesian->Add(new wxStaticText(this, wxID_ANY, "Divisions:"));
  for (int id : {D::IdCartesianDivisionsX, D::IdCartesianDivisionsY, D::IdCartesianDivisionsZ})
    cartesian->Add(edit(this, id));
  cartesian->AddSpacer(0);
  for (int id : {D::IdCartesianLogX, D::IdCartesianLogY, D::IdCartesianLogZ}) cartesian->Add(check(this, id, "Logarithmic"));
  box->Add(cartesian, 0, wxALL, 2);
  // Four columns again: a blank cell and three headings, the last one empty above the log checks.
  // Then one row per shape.
  auto* round = new wxFlexGridSizer(4, 2, 2);
  round->AddSpacer(0);
  for (const char* heading : {"Size (nm):", "Divisions:", ""}) round->Add(new wxStaticText(this, wxID_ANY, heading));
  const struct {
    const char* name;
    int size, divisions, log;
  } shapes[] = {{"Spheric", D::IdSphereSize, D::IdSphereDivisions, D::IdSphereLog},
                {"Cylindric Radius", D::IdCylinderRadiusSize, D::IdCylinderRadiusDivisions, D::IdCylinderRadiusLog},
                {"Cylindric Z", D::IdCylinderHeightSize, D::IdCylinderHeightDivisions, D::IdCylinderHeightLog}};
  for (const auto& shape : shapes) {
    round->Add(new wxStaticText(this, wxID_ANY, shape.name));
    round->Add(edit(this, shape.size));
    round->Add(edit(this, shape.divisions));
    // For example, "Cylindric Radius Size (nm)".
    nameControl(shape.size, std::string(shape.name) + " Size (nm)");
    nameControl(shape.divisions, std::string(shape.name) + " Divisions");
    round->Add(check(this, shape.log, "Logarithmic"));
  }
  box->Add(round, 0, wxALL, 2);
  return box;
}

void WxDistributionsDialog::onControl(int id) {
  using D = Distribution_Dlg;
  // Row controls are checked first. Bound edits and log checks each have their own handler, and
  // any id that matches nothing here or in the switch is ignored.
  for (const D::Row& row : D::rows()) {
    if (id == row.minimum || id == row.maximum) return dialog_.onBoundFocusLost(id);
    if (id == row.log) return dialog_.onLogScale();
  }
  if (isGridEdit(id)) return dialog_.onGridEditFocusLost();
  switch (id) {
    // Any of the four range-mode radio buttons triggers the same handler.
    case D::IdRangeSimulated:
    case D::IdRangeKanaya:
    case D::IdRangeHovington:
    case D::IdRangeFixed: dialog_.onRangeMode(); break;
    case D::IdEnergyByPosition:
    // The energy check and the layout choice both trigger onEnergyByPosition.
    case D::IdGridLayout: dialog_.onEnergyByPosition(); break;
    case IdLoadDefaults: dialog_.onLoadDefaults(); break;
    case D::IdSaveDefaults: dialog_.onSaveDefaults(); break;
    default: break;
  }
}

// Runs the dialog modally on the stack and returns the runModal result. wizardMode is passed to
// the model as is.
int showWxDistributions(wxWindow* parent, quivex_sample& sample, OptionsDistributions& distributions,
                        ViewTransform& camera, int* wizardMode) {
  WxDistributionsDialog dialog(parent, sample, distributions, camera, wizardMode);
  return dialog.runModal();
}
