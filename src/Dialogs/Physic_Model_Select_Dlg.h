#pragma once
// "Select Physics Model": a simulation's physical models and fine-tuning energies,
// edited on a working copy. Each radio group stores the position of its checked
// button; buttons the dialog never shows keep their place in the group. OK refuses
// the energies a run would refuse, the minimum energies judged against the beam
// energy of the options the models belong to.

#include <vector>

#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsPhysicModel.h"

class simulation_options;

class Physic_Model_Select_Dlg : public SettingsDialog {
 public:
  enum Control : int {
    IdTotalCrossSection = 1005,
    IdPartialCrossSection = 1009,
    IdEnergyLoss = 1013,  // "Joy and Luo [1989]", the first dE/dS button
    IdIonisationPotential = 1015,
    IdRandomPress = 1018,
    IdRandomMersenne = 1019,
    IdDirectionCosine = 1021,
    IdXRayIonisation = 1023,
    IdSaveDefaults = 1231,
    IdMaxSecondaryOrder = 1232,
    IdResidualEnergyLoss = 1326,
    IdMinimumSecondaryEnergy = 1335,
    IdMinimumElectronEnergy = 1337,
    IdMinimumElectronEnergyMonsel = 1338,
    IdHideIncompatible = 1341,
    IdMonselDefaults = 1342,
  };

  struct Choice {
    int id;
    const char* label;
    bool hidden;  // never shown
  };
  struct RadioGroup {
    const char* title;
    int32_t OptionsPhysicModel::*field;
    std::vector<Choice> choices;
    bool hidden;  // the whole group
    std::vector<int> ids() const;
  };
  // In the dialog's order; a button's id is the group's first id for position 0 and
  // first id × 10 + position after it, except "Mersenne - Twister" (1019).
  static const std::vector<RadioGroup>& radioGroups();

  static constexpr const char* kCaption = "Select Physics Model";
  static constexpr const char* kDefaultsFile = "PhysicModel_Settings_Defaults.dat";

  // models: the group edited; options: the simulation's options it belongs to, for
  // the run's checks (read at OK).
  Physic_Model_Select_Dlg(int* wizardMode, OptionsPhysicModel& models, const simulation_options& options);

  void initDialog() override;
  End onOk() override;
  void onLoadDefaults() override;
  void onSaveDefaults() override;
  // Check box 1341, after its new state is in the controls.
  void onHideIncompatible();
  void onMonselDefaults();

  const OptionsPhysicModel& working() const { return working_; }

 private:
  bool exchange(bool taking) override;
  void showGeneratorsOffered();
  const OptionLimit& runLimit(double OptionsPhysicModel::*field) const;
  OptionsPhysicModel& target_;
  const simulation_options& options_;
  OptionsPhysicModel working_;
  int32_t hideIncompatible_ = 0;  // never stored
};
