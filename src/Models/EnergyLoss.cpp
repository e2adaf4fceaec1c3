/*
 * Computes the energy loss models that are not inline. The relativistic form serves Joy-Luo and
 * Joy-Luo-Lowney above 30 keV and is the Interpolation model at every energy. The Bethe model uses
 * the low-energy sum with k = 0, and Joy-Luo-Lowney uses the KMonsel term and subtracts a residual
 * loss.
 */
#include "Models/EnergyLoss.h"

#include <cmath>

#include "Models/ElementData.h"
#include "Models/FastMath.h"
#include "Models/Region_Composition.h"

using energy_loss_detail::kLowEnergyLimit;
using energy_loss_detail::lowEnergyLoss;

double energyLossRelativistic(const Region_Composition& region, double energy) {
  if (region.elements.empty()) return 0.0;
  const double gamma = 1.0 + energy * 0.0019569471624266144;
  const double beta2 = 1.0 - 1.0 / (gamma * gamma);
  double sum = 0.0;
  for (const ElementPtr& element : region.elements)
    sum += element->ZFWtOverA * (fastLog(297.91 * beta2 / element->J) - fastLog(1.0 - beta2) + beta2);
  // The leading negative sign makes the loss negative, as the header requires, and the sum is
  // weighted by Z FWt / A per element.
  return -3.072407045009784e-05 * region.density / beta2 * sum;
}

double energyLossBethe(const Region_Composition& region, double energy) {
  if (region.elements.empty()) return 0.0;
  return lowEnergyLoss(region, energy, [](const ElementData&) { return 0.0; });
}

double energyLossJoyLuoLowney(const Region_Composition& region, double energy, double residualEnergyLoss) {
  if (region.elements.empty()) return 0.0;
  if (energy > kLowEnergyLimit) return energyLossRelativistic(region, energy);
  const double loss = lowEnergyLoss(region, energy, [](const ElementData& e) { return e.KMonsel; });
  // The work function is in keV here, so the first test practically never holds;
  // it is kept as the model has always had it.
  if (region.workFunction + 1.0 - 10.0 > energy || loss > 0.0) return -residualEnergyLoss;
  // A zero or negative loss is returned with the residual loss subtracted; a positive one is
  // dropped above, leaving only -residualEnergyLoss.
  return loss - residualEnergyLoss;
}
