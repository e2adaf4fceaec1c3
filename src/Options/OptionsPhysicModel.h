/*
 * Declares the codes of each selectable physical model and the group that holds one code per model
 * along with the energy limits of a trajectory. The codes are written as int32 values, so
 * renumbering an enumerator changes what saved blocks mean. Validation accepts each model field
 * from 0 up to the last enumerator named in its row, so a code appended after it is refused until
 * that row is changed.
 */
#pragma once
// Physical models of a simulation and the energy limits of its trajectories.

#include <cstdint>

#include "Options/OptionsGroup.h"

enum RandomNumberGeneratorType : int32_t {
  RandomPress1986 = 0,
  RandomMersenneTwister = 1,
  RandomBoostMt19937 = 2,
  RandomBoostLaggedFibonacci607 = 3,
};

enum EnergyLossModel : int32_t {
  EnergyLossJoyLuo = 0,
  EnergyLossJoyLuoLowney = 1,
  EnergyLossInterpolation = 2,
  EnergyLossBethe = 3,
};

enum CrossSectionModel : int32_t {
  CrossSectionMottInterpolation = 0,
  CrossSectionMottVarletGauvin = 1,
  CrossSectionMottBrowning = 2,
  CrossSectionRutherford = 3,
  CrossSectionReimer = 4,
  CrossSectionElsepa = 5,
};

enum DirectionCosineModel : int32_t {
  DirectionCosineSoum = 0,
  DirectionCosineLowney = 1,
  DirectionCosineVarlet = 2,
};

enum IonisationPotentialModel : int32_t {
  IonisationPotentialJoyLuo = 0,
  IonisationPotentialBergerSeltzer = 1,
  IonisationPotentialPH = 2,
};

enum XRayIonisationModel : int32_t {
  XRayIonisationGauvin = 0,
  XRayIonisationPouchou = 1,
  XRayIonisationBrownPowell = 2,
  XRayIonisationCasnati = 3,
  XRayIonisationGryzinsky = 4,
  XRayIonisationJakoby = 5,
};

class OptionsPhysicModel : public OptionsGroup {
 public:
  OptionsPhysicModel() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  // Energies in keV, as validation labels them: residualEnergyLoss at least 0,
  // minimumElectronEnergy above 0, and the three minimum energies below the beam energy.
  double residualEnergyLoss = 0.0;
  double minimumElectronEnergy = 0.0;
  double minimumElectronEnergyMonsel = 0.0;
  double minimumSecondaryEnergy = 0.0;
  int32_t randomNumberGenerator = 0;
  int32_t energyLossModel = 0;
  int32_t totalCrossSectionModel = 0;
  int32_t partialCrossSectionModel = 0;
  int32_t directionCosineModel = 0;
  int32_t xrayIonisationModel = 0;
  int32_t ionisationPotentialModel = 0;
  int32_t maxSecondaryOrder = 0;
};
