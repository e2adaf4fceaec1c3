/*
 * Builds the dialog's radio groups once from a table of titles, model fields and first ids, then
 * exchanges each group's checked position and the fine-tuning energies with working_. initDialog
 * hides the buttons marked hidden before filling the controls, then applies the incompatible-model
 * lock and the generator visibility. onOk checks the energies on a copy of the simulation's
 * options that holds working_ as its models, and writes target_ only when that check passes. The
 * defaults files load into or save from working_ alone.
 */
#include "Dialogs/Physic_Model_Select_Dlg.h"

#include "Options/FeatureSwitches.h"
#include "Options/OptionsValidation.h"
#include "Options/simulation_options.h"

namespace {

// For example, first 1005 gives 1005 at position 0 and 10052 at position 2.
int choiceId(int first, int position) { return position == 0 ? first : first * 10 + position; }

Physic_Model_Select_Dlg::RadioGroup group(const char* title, int32_t OptionsPhysicModel::*field, int first,
                                          std::vector<const char*> labels, std::vector<int> hidden = {},
                                          bool wholeGroupHidden = false) {
  // The choices are filled below; the last flag hides the whole group, whatever the choices' own
  // flags say.
  Physic_Model_Select_Dlg::RadioGroup made{title, field, {}, wholeGroupHidden};
  for (size_t i = 0; i < labels.size(); ++i) {
    const int position = static_cast<int>(i);
    bool isHidden = false;
    // hidden lists positions; a position listed twice is the same as listed once.
    for (int h : hidden) isHidden = isHidden || h == position;
    made.choices.push_back({choiceId(first, position), labels[i], isHidden});
  }
  return made;
}

Physic_Model_Select_Dlg::RadioGroup randomNumberGroup() {
  Physic_Model_Select_Dlg::RadioGroup made =
      group("Random Number Generator", &OptionsPhysicModel::randomNumberGenerator,
            Physic_Model_Select_Dlg::IdRandomPress,
            {"Press et al. [1986]", "Mersenne - Twister", "Mersenne - Twister (Boost mt19937)",
             "Lagged Fibonacci (Boost lf607)"});
  // Without this, group() would give position 1 the id 10181.
  made.choices[1].id = Physic_Model_Select_Dlg::IdRandomMersenne;  // the one other button with an id of its own
  return made;
}

}  // namespace

std::vector<int> Physic_Model_Select_Dlg::RadioGroup::ids() const {
  std::vector<int> list;
  for (const Choice& choice : choices) list.push_back(choice.id);
  return list;
}

const std::vector<Physic_Model_Select_Dlg::RadioGroup>& Physic_Model_Select_Dlg::radioGroups() {
  using M = OptionsPhysicModel;
  // Built on the first call and the same vector after it; exchange and initDialog walk the groups
  // in this order.
  static const std::vector<RadioGroup> groups{
      group("Total Cross Section", &M::totalCrossSectionModel, IdTotalCrossSection,
            {"Mott by Interpolation", "Mott by Equation (Varlet and Gauvin [1993])",
             "Mott by Equation (Browning [1994]) (Monsel)", "Rutherford (Suggested by Murata)", "Reimer",
             "Elsepa (DB)"}),
      group("Partial Cross Section", &M::partialCrossSectionModel, IdPartialCrossSection,
            {"Mott by Interpolation", "Mott by Equation (Varlet and Gauvin [1994])",
             "Mott by Equation (Browning [1994]) (Monsel)", "Rutherford (Suggested by Murata)", "Reimer",
             "Elsepa (DB)"}),
      randomNumberGroup(),
      group("Directing Cosin", &M::directionCosineModel, IdDirectionCosine,
            {"Soum et al. [1979]", "Lowney [1994] (Monsel)", "Varlet (bug) [1996]"}, {0, 2}),
      group("Ionisation Potential", &M::ionisationPotentialModel, IdIonisationPotential,
            {"Joy and Luo [1989] (Monsel)", "Berger and Seltzer [1964]", "PH"}),
      group("dE/dS Calculation", &M::energyLossModel, IdEnergyLoss,
            {"Joy and Luo [1989]", "Joy and Luo + Lowney (Monsel)", "Interpolation", "Bethe"}, {2, 3}),
      group("Effective Ionisation Section (X Ray)", &M::xrayIonisationModel, IdXRayIonisation,
            {"Gauvin", "Pouchou", "Brown Powell", "Casnati", "Gryzinsky", "Jakoby"}, {}, true),
  };
  return groups;
}

Physic_Model_Select_Dlg::Physic_Model_Select_Dlg(int* wizardMode, OptionsPhysicModel& models,
                                                 const simulation_options& options)
    : SettingsDialog(wizardMode, kCaption), target_(models), options_(options), working_(models) {}

const OptionLimit& Physic_Model_Select_Dlg::runLimit(double OptionsPhysicModel::*field) const {
  // The limit is looked up by the field's address inside options_.physicModel, not inside
  // working_.
  return *findOptionLimit(options_, &(options_.physicModel.*field));
}

bool Physic_Model_Select_Dlg::exchange(bool taking) {
  using M = OptionsPhysicModel;
  DataExchange dx(controls_, taking, sink(), caption());
  // Each group's checked position is stored through its member pointer into working_.
  for (const RadioGroup& g : radioGroups()) dx.radio(g.ids(), working_.*g.field);
  dx.limitedNumber(IdMinimumElectronEnergy, working_.minimumElectronEnergy, runLimit(&M::minimumElectronEnergy));
  dx.integer(IdMaxSecondaryOrder, working_.maxSecondaryOrder);  // any order: none above it is followed
  dx.limitedNumber(IdResidualEnergyLoss, working_.residualEnergyLoss, runLimit(&M::residualEnergyLoss));
  dx.limitedNumber(IdMinimumElectronEnergyMonsel, working_.minimumElectronEnergyMonsel,
                   runLimit(&M::minimumElectronEnergyMonsel));
  dx.limitedNumber(IdMinimumSecondaryEnergy, working_.minimumSecondaryEnergy, runLimit(&M::minimumSecondaryEnergy));
  dx.check(IdHideIncompatible, hideIncompatible_);
  return !dx.failed();
}

void Physic_Model_Select_Dlg::initDialog() {
  // A hidden group hides all its buttons, as the X-ray group is hidden here.
  for (const RadioGroup& g : radioGroups())
    for (const Choice& c : g.choices) controls_.show(c.id, !g.hidden && !c.hidden);
  exchange(false);
  applyWizardButtons(false);
  // Runs after the controls are filled, because it takes them into working_ before writing them
  // back.
  onHideIncompatible();
  showGeneratorsOffered();
}

void Physic_Model_Select_Dlg::showGeneratorsOffered() {
  // In advanced mode every generator button stays as initDialog left it.
  if (isAdvancedModeEnabled()) return;
  // The two generators of the advanced mode are not offered, but the one in use (the
  // default is one of them) is shown checked rather than no generator at all.
  controls_.show(IdRandomPress, working_.randomNumberGenerator == RandomPress1986);
  controls_.show(IdRandomMersenne, working_.randomNumberGenerator == RandomMersenneTwister);
}

void Physic_Model_Select_Dlg::onHideIncompatible() {
  // The controls are taken first so that edits made since the last exchange survive the
  // exchange(false) below.
  exchange(true);
  if (hideIncompatible_) {
    // The dE/dS choice is forced to Joy and Luo + Lowney, and only control 1013 is disabled.
    working_.energyLossModel = EnergyLossJoyLuoLowney;
    controls_.enable(IdEnergyLoss, false);
  } else {
    controls_.enable(IdEnergyLoss, true);
  }
  exchange(false);
}

void Physic_Model_Select_Dlg::onMonselDefaults() {
  // Taken first for the same reason: the other fields keep their edits when the controls are
  // rewritten.
  exchange(true);
  working_.energyLossModel = EnergyLossJoyLuoLowney;
  working_.ionisationPotentialModel = IonisationPotentialJoyLuo;
  working_.partialCrossSectionModel = CrossSectionMottBrowning;
  working_.totalCrossSectionModel = CrossSectionMottBrowning;
  working_.directionCosineModel = DirectionCosineLowney;
  exchange(false);
}

SettingsDialog::End Physic_Model_Select_Dlg::onOk() {
  if (!takeData()) return End::Open;
  // The minimum energies lie below the beam energy the simulation has now.
  simulation_options trial = options_;
  OptionsPhysicModel& m = trial.physicModel;
  m = working_;
  if (refuseUnusableOption(trial, {{&m.minimumElectronEnergy, IdMinimumElectronEnergy},
                                   {&m.residualEnergyLoss, IdResidualEnergyLoss},
                                   {&m.minimumElectronEnergyMonsel, IdMinimumElectronEnergyMonsel},
                                   {&m.minimumSecondaryEnergy, IdMinimumSecondaryEnergy}}))
    return End::Open;
  // working_ takes the models as they stand in trial after the check.
  working_ = m;
  target_ = working_;
  return End::Accepted;
}

void Physic_Model_Select_Dlg::onLoadDefaults() {
  loadDefaultsAndShow(working_, kDefaultsFile);
  // A loaded file may change the generator, so the two generator buttons' visibility is worked out
  // again.
  showGeneratorsOffered();
}

void Physic_Model_Select_Dlg::onSaveDefaults() { saveDefaultsIfTaken(working_, kDefaultsFile); }
