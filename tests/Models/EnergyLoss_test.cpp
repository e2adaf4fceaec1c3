#include "Models/EnergyLoss.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Models/ElementData.h"
#include "Models/Region_Composition.h"

namespace {

// Pure Al as the region parameters prepare it: J by the Berger-Seltzer fit
// (9.76 Z + 58.8 Z^-0.19 eV), KGauvin = 0.734 Z^0.037, Z FWt / A.
Region_Composition aluminium(double workFunction = 0.0) {
  Region_Composition region;
  ElementData al;
  al.setSymbol("Al");
  al.setFromSymbol(1);
  al.FWt = 1.0;
  al.J = (9.76 * 13 + 58.8 * std::pow(13.0, -0.19)) * 1e-3;
  al.KGauvin = 0.734 * std::pow(13.0, 0.037);
  al.KMonsel = 0.8576 - (workFunction + 0.001) / al.J;
  al.ZFWtOverA = 13.0 / al.atomicWeight;
  region.elements.push_back(ElementPtr(new ElementData(al)));
  region.density = 2.7;
  region.workFunction = workFunction;
  return region;
}

}  // namespace

TEST(EnergyLoss, AluminiumAgainstHandComputedValuesAndReferenceStoppingPower) {
  const Region_Composition al = aluminium();
  EXPECT_NEAR(energyLossJoyLuo(al, 10.0), -4.374e-3, 2e-6);
  // The collision stopping power of Al at 10 keV is 16.5 MeV cm^2/g, 4.46 keV/um at
  // 2.7 g/cm^3; the low-energy formula is known to within a few per cent there.
  EXPECT_NEAR(energyLossJoyLuo(al, 10.0) / -4.46e-3, 1.0, 0.05);
  // The switch is exclusive: 30 keV still uses the low-energy formula.
  EXPECT_NEAR(energyLossJoyLuo(al, 30.0), -1.829e-3, 1e-6);
  EXPECT_NEAR(energyLossJoyLuo(al, 30.0 + 1e-9), -2.041e-3, 1e-6);
  EXPECT_EQ(energyLossJoyLuo(al, 30.5), energyLossRelativistic(al, 30.5));
  // Bethe: the same without the K J term, at every energy.
  EXPECT_NEAR(energyLossBethe(al, 10.0),
              -0.00785 * 2.7 / 10.0 * (13.0 / 26.98154) * std::log(1.166 * 10.0 / al.elements[0]->J), 1e-12);
  EXPECT_NE(energyLossBethe(al, 50.0), energyLossRelativistic(al, 50.0));
}

TEST(EnergyLoss, LowneyResidualLoss) {
  const Region_Composition al = aluminium(0.0042);
  const double residual = 0.0004;
  const double plain = -0.00785 * 2.7 / 10.0 * (13.0 / 26.98154) *
                       std::log(1.166 * (10.0 + al.elements[0]->KMonsel * al.elements[0]->J) / al.elements[0]->J);
  EXPECT_NEAR(energyLossJoyLuoLowney(al, 10.0, residual), plain - residual, 1e-12);
  // Above 30 keV the relativistic loss alone.
  EXPECT_EQ(energyLossJoyLuoLowney(al, 31.0, residual), energyLossRelativistic(al, 31.0));
  // With KMonsel = 0.8576 - (W + 0.001) / J the loss turns positive below
  // E = W + 1 eV: then exactly R per nm.
  EXPECT_LT(energyLossJoyLuoLowney(al, 0.0055, residual), -residual);
  EXPECT_EQ(energyLossJoyLuoLowney(al, 0.005, residual), -residual);
  // A work function of more than 9 keV (never met in keV) would also give -R.
  EXPECT_EQ(energyLossJoyLuoLowney(aluminium(12.0), 2.5, residual), -residual);
}

TEST(EnergyLoss, SelectorsAndVacuum) {
  const Region_Composition al = aluminium();
  Region_Composition vacuum;
  vacuum.density = 1.0;
  const struct {
    int model;
    double expected;
  } cases[] = {{0, energyLossJoyLuo(al, 5.0)},       {1, energyLossJoyLuoLowney(al, 5.0, 0.001)},
               {2, energyLossRelativistic(al, 5.0)}, {3, energyLossBethe(al, 5.0)},
               {4, energyLossJoyLuo(al, 5.0)},       {-1, energyLossJoyLuo(al, 5.0)}};
  for (const auto& c : cases) {
    EXPECT_EQ(energyLoss(lossModelOf(c.model), al, 5.0, 0.001), c.expected) << c.model;
    for (double energy : {0.01, 5.0, 30.0, 100.0}) EXPECT_EQ(energyLoss(lossModelOf(c.model), vacuum, energy, 0.001), 0.0);
  }
}
