#pragma once
// Continuous energy loss dE/dS (keV/nm, negative) of an electron of energy E
// (keV) in a region, by the models of EnergyLossModel. The per-element values
// (J, KGauvin, KMonsel, Z FWt / A) are those the sample's region parameters
// prepared. A region without elements loses nothing in every model.

class Region_Composition;

double energyLossJoyLuo(const Region_Composition& region, double energy);
double energyLossRelativistic(const Region_Composition& region, double energy);
double energyLossBethe(const Region_Composition& region, double energy);
double energyLossJoyLuoLowney(const Region_Composition& region, double energy, double residualEnergyLoss);

// The model's loss; any number outside 0..3 behaves as 0.
double energyLoss(int model, const Region_Composition& region, double energy, double residualEnergyLoss);
