/*
 * Each constructor builds a settings window over a model dialog it holds, using the layout helpers
 * of WxSettingsDialog (edit rows, radio boxes, a check box, a button row), then fills the controls
 * from the model. The order is fixed: the model is attached first, every control is made,
 * initDialog runs once all the ids exist, fromModel copies the model's values into the controls,
 * and the size hints are taken last from the finished layout. Buttons other than OK and Cancel
 * arrive in onControl by id and are passed to the model's handlers. The two free functions run a
 * dialog modally on the stack and return its result.
 */
#include "Wx/Dialogs/WxRunOptionsDialogs.h"

#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {
const int kBorder = 5;
}  // namespace

// ---------------------------------------------------------------- run options

WxOptionsDialog::WxOptionsDialog(wxWindow* parent, int* wizardMode, OptionsRuntime& runtime)
    : WxSettingsDialog(parent, Options_Dlg::kCaption), dialog_(wizardMode, runtime) {
  // The model dialog is tied to this window before any control exists.
  attach(dialog_);
  using D = Options_Dlg;
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(editRow(this, D::IdDisplayedTrajectories, "Number of Displayed Trajectories:"), 0, wxEXPAND | wxALL,
           kBorder);
  top->Add(editRow(this, D::IdPointsPerThread,
                   "Number of scan points per thread (Put a bigger number if your simulation do not use all of your "
                   "CPU)"),
           0, wxEXPAND | wxALL, kBorder);
  // The three labels make one radio group under the model's keep-group ids, in the order given.
  top->Add(radioBox(this, "Conserve Electron Trajectory", D::kKeepGroup, {"None", "All", "Displayed Only"}), 0,
           wxEXPAND | wxALL, kBorder);
  top->Add(editRow(this, D::IdMaxThreads, "Maximum # of CPU used:"), 0, wxEXPAND | wxALL, kBorder);
  // Unlike the keep group, this box gets its own id, so the model can reach the box as a whole and
  // not only its buttons.
  top->Add(radioBox(this, "Thread Priority level", D::kPriorityGroup, {"Above normal", "Normal", "Below Normal", "Idle"},
                    D::IdPriorityBox),
           0, wxEXPAND | wxALL, kBorder);
  // The label and the unit text get ids of their own, so the model can address them apart from the
  // edit.
  top->Add(editRow(this, D::IdRefreshTime, "Time Between Status Bar Refresh:", "sec.", D::IdRefreshLabel,
                   D::IdRefreshUnit),
           0, wxEXPAND | wxALL, kBorder);
  // IdLoadDefaults is looked up in this class's scope and its bases, while the save button's id
  // comes from the model.
  top->Add(dialogButtons(this, {{IdLoadDefaults, "Load Defaults"}, {D::IdSaveDefaults, "Save Defaults"}}), 0,
           wxEXPAND | wxALL, kBorder);
  SetSizer(top);
  // Runs after every control is made, so anything it reaches by id is there; fromModel then shows
  // the values it leaves.
  dialog_.initDialog();
  fromModel();
  // Taken last, so the window's minimum size fits all rows, the longest label included.
  top->SetSizeHints(this);
}

// Any id other than the two default buttons is ignored here.
void WxOptionsDialog::onControl(int id) {
  if (id == IdLoadDefaults) dialog_.onLoadDefaults();
  if (id == Options_Dlg::IdSaveDefaults) dialog_.onSaveDefaults();
}

// ---------------------------------------------------------------- physics models

WxPhysicModelDialog::WxPhysicModelDialog(wxWindow* parent, int* wizardMode, OptionsPhysicModel& models,
                                         const simulation_options& options)
    : WxSettingsDialog(parent, Physic_Model_Select_Dlg::kCaption), dialog_(wizardMode, models, options) {
  attach(dialog_);
  using D = Physic_Model_Select_Dlg;
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Two columns: the radio groups fill it row by row, so five groups would give three rows with
  // the last one alone.
  auto* groups = new wxFlexGridSizer(2, kBorder, kBorder);
  for (const D::RadioGroup& group : D::radioGroups()) {
    std::vector<std::string> labels;
    for (const D::Choice& choice : group.choices) labels.push_back(choice.label);
    // A box is made for every group, hidden ones included, so each group's controls exist whether
    // or not it is shown.
    wxStaticBoxSizer* box = radioBox(this, group.title, group.ids(), labels);
    box->GetStaticBox()->Show(!group.hidden);  // its buttons keep the stored choice
    groups->Add(box, 0, wxEXPAND);
  }
  top->Add(groups, 0, wxEXPAND | wxALL, kBorder);
  top->Add(check(this, D::IdHideIncompatible, "Hide models incompatibles with secondary electrons generation"), 0,
           wxALL, kBorder);
  // This line and the next make one sentence; the next has no top border so it sits right under
  // this one.
  top->Add(new wxStaticText(this, wxID_ANY, "Specific options for fine tuning. Leave to 0 or negative value"), 0,
           wxLEFT | wxTOP, kBorder);
  top->Add(new wxStaticText(this, wxID_ANY, "to use default working function value:"), 0, wxLEFT, kBorder);
  top->Add(editRow(this, D::IdMinimumElectronEnergy, "Minimum electron energy [No Sec. generation]:"), 0,
           wxEXPAND | wxALL, kBorder);
  top->Add(editRow(this, D::IdMaxSecondaryOrder, "Maximum Order of SE Generated:"), 0, wxEXPAND | wxALL, kBorder);
  top->Add(editRow(this, D::IdResidualEnergyLoss, "Residual Energy Loss:"), 0, wxEXPAND | wxALL, kBorder);
  top->Add(editRow(this, D::IdMinimumElectronEnergyMonsel, "Minimum electron energy [Monsel]:"), 0, wxEXPAND | wxALL,
           kBorder);
  top->Add(editRow(this, D::IdMinimumSecondaryEnergy, "Minimum generated secondary energy:"), 0, wxEXPAND | wxALL,
           kBorder);
  // A third button, for the Monsel defaults, joins the load and save pair.
  top->Add(dialogButtons(this, {{IdLoadDefaults, "Load Defaults"},
                                {D::IdSaveDefaults, "Save Defaults"},
                                {D::IdMonselDefaults, "Monsel Defaults"}}),
           0, wxEXPAND | wxALL, kBorder);
  SetSizer(top);
  dialog_.initDialog();
  fromModel();
  top->SetSizeHints(this);
}

// The hide-incompatible check box reports here too, so the model can react to it at once; unknown
// ids do nothing.
void WxPhysicModelDialog::onControl(int id) {
  switch (id) {
    case IdLoadDefaults: dialog_.onLoadDefaults(); break;
    case Physic_Model_Select_Dlg::IdSaveDefaults: dialog_.onSaveDefaults(); break;
    case Physic_Model_Select_Dlg::IdMonselDefaults: dialog_.onMonselDefaults(); break;
    case Physic_Model_Select_Dlg::IdHideIncompatible: dialog_.onHideIncompatible(); break;
    default: break;
  }
}

// The dialog lives on the stack and is gone when this returns; runModal's result is passed on
// unchanged.
int showWxRuntimeOptions(wxWindow* parent, int* wizardMode, OptionsRuntime& runtime) {
  WxOptionsDialog dialog(parent, wizardMode, runtime);
  return dialog.runModal();
}

// Same shape as the run-options function, with the simulation options passed to the model
// read-only.
int showWxPhysicModels(wxWindow* parent, int* wizardMode, OptionsPhysicModel& models,
                       const simulation_options& options) {
  WxPhysicModelDialog dialog(parent, wizardMode, models, options);
  return dialog.runModal();
}
