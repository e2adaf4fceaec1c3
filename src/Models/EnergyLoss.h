#pragma once
// Continuous energy loss dE/dS (keV/nm, negative) of an electron of energy E
// (keV) in a region, by the models of EnergyLossModel. The per-element values
// (J, KGauvin, KMonsel, Z FWt / A) are those the sample's region parameters
// prepared. A region without elements loses nothing in every model.

#include "Models/ElementData.h"
#include "Models/FastMath.h"
#include "Models/PhysicsModels.h"
#include "Models/Region_Composition.h"

double energyLossRelativistic(const Region_Composition& region, double energy);

namespace energy_loss_detail {

// The low-energy formulas hold up to 30 keV inclusive.
constexpr double kLowEnergyLimit = 30.0;

// -0.00785 rho / E * sum ZcA ln(1.166 (E + k J) / J), k picked per element.
inline double lowEnergyLogArgument(double energy, double k, double j) { return 1.166 * (energy + k * j) / j; }
inline double lowEnergyLossOfSum(const Region_Composition& region, double energy, double sum) {
  return -0.00785 * region.density / energy * sum;
}
template <typename K>
double lowEnergyLoss(const Region_Composition& region, double energy, K k) {
  double sum = 0.0;
  for (const ElementPtr& element : region.elements)
    sum += element->ZFWtOverA * fastLog(lowEnergyLogArgument(energy, k(*element), element->J));
  return lowEnergyLossOfSum(region, energy, sum);
}

}  // namespace energy_loss_detail

// Inline: the default model of the transport's step.
inline double energyLossJoyLuo(const Region_Composition& region, double energy) {
  if (region.elements.empty()) return 0.0;
  if (energy > energy_loss_detail::kLowEnergyLimit) return energyLossRelativistic(region, energy);
  return energy_loss_detail::lowEnergyLoss(region, energy, [](const ElementData& e) { return e.KGauvin; });
}
double energyLossBethe(const Region_Composition& region, double energy);
double energyLossJoyLuoLowney(const Region_Composition& region, double energy, double residualEnergyLoss);

// Whether the model number gives Joy-Luo: 0 and any number outside 0..3. One test:
// model - 1 outside 0..2 unsigned.
inline bool isJoyLuoModel(LossModel model) {
  return static_cast<unsigned>(static_cast<int32_t>(model) - EnergyLossJoyLuoLowney) > unsigned{EnergyLossBethe - EnergyLossJoyLuoLowney};
}

// The model's loss; any number outside 0..3 behaves as 0. Inline, so that the
// transport's step calls the model itself.
inline double energyLoss(LossModel model, const Region_Composition& region, double energy, double residualEnergyLoss) {
  if (isJoyLuoModel(model)) return energyLossJoyLuo(region, energy);
  switch (model) {
    case LossModel::JoyLuoLowney:
      return energyLossJoyLuoLowney(region, energy, residualEnergyLoss);
    case LossModel::Interpolation:
      return energyLossRelativistic(region, energy);
    case LossModel::Bethe:
      return energyLossBethe(region, energy);
    default:
      return energyLossJoyLuo(region, energy);
  }
}
