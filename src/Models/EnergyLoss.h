#pragma once
// Continuous energy loss dE/dS (keV/nm, negative) of an electron of energy E
// (keV) in a region, by the models of EnergyLossModel. The per-element values
// (J, KGauvin, KMonsel, Z FWt / A) are those the sample's region parameters
// prepared. A region without elements loses nothing in every model.

#include "Options/OptionsPhysicModel.h"

class Region_Composition;

double energyLossJoyLuo(const Region_Composition& region, double energy);
double energyLossRelativistic(const Region_Composition& region, double energy);
double energyLossBethe(const Region_Composition& region, double energy);
double energyLossJoyLuoLowney(const Region_Composition& region, double energy, double residualEnergyLoss);

// The model's loss; any number outside 0..3 behaves as 0. Inline, so that the
// transport's step calls the model itself.
inline double energyLoss(int model, const Region_Composition& region, double energy, double residualEnergyLoss) {
  switch (model) {
    case EnergyLossJoyLuoLowney:
      return energyLossJoyLuoLowney(region, energy, residualEnergyLoss);
    case EnergyLossInterpolation:
      return energyLossRelativistic(region, energy);
    case EnergyLossBethe:
      return energyLossBethe(region, energy);
    default:
      return energyLossJoyLuo(region, energy);
  }
}
