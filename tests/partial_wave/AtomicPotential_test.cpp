#include "AtomicPotential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "HartreeFockFormFactors.h"
#include "PartialWaveTestSupport.h"
#include "support/TempDir.h"

using namespace partial_wave;
using partial_wave_test::dhfs;
using partial_wave_test::hartree;

TEST(ScreeningFunction, DhfsRowsGiveThePublishedScreening) {
  struct Case {
    int Z;
    double phi01, phi1;
  };
  // phi(0.1 bohr) and phi(1 bohr); hydrogen's row also matches the exact 1s atom, 2/e^2.
  const Case cases[] = {{1, 0.900471, 0.270448}, {6, 0.797845, 0.190542}, {29, 0.686471, 0.067500}, {79, 0.583547, 0.051288}};
  ASSERT_EQ(dhfs().size(), 103u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Z);
    const auto& f = dhfs()[c.Z - 1];
    EXPECT_NEAR(f.phi(0.0), 1.0, 1e-12);
    EXPECT_NEAR(f.phi(0.1), c.phi01, 2e-6);
    EXPECT_NEAR(f.phi(1.0), c.phi1, 2e-6);
    EXPECT_NEAR(f.oneMinusPhi(1e-9), 1.0 - f.phi(1e-9), 1e-12);
  }
  EXPECT_NEAR(dhfs()[0].phi(1.0), 2.0 * std::exp(-2.0), 5e-4);
}

TEST(ScreeningFunction, BadTablesAreRejected) {
  TempDir dir;
  EXPECT_THROW(readDhfsScreening(dir.path() + "/missing.csv"), std::runtime_error);
  EXPECT_THROW(readDhfsScreening(dir.path()), std::runtime_error);  // a folder
  const std::string gap = dir.path() + "/gap.csv";
  std::ofstream(gap) << "model,Z,A1,A2,A3,a1,a2,a3\r\nDHFS,1,1,0,0,1,1,1\r\nDHFS,3,1,0,0,1,1,1\r\n";
  EXPECT_THROW(readDhfsScreening(gap), std::runtime_error);
  const std::string bad = dir.path() + "/bad.csv";
  std::ofstream(bad) << "model,Z,A1,A2,A3,a1,a2,a3\nDHFS,1,x,0,0,1,1,1\n";
  EXPECT_THROW(readDhfsScreening(bad), std::runtime_error);
}

TEST(AtomicPotential, NeutralAtomsHoldZElectronsAndAFiniteNucleus) {
  for (int Z : {1, 6, 29, 79, 94}) {
    SCOPED_TRACE(Z);
    AtomicPotential p(neutralAtom(Z, dhfs()[Z - 1]));
    // The density integrates to Z (substitution r = t^2 tames the 1/r core).
    double n = 0.0;
    const double dt = 1e-4;
    for (double t = 0.5 * dt; t < 10.0; t += dt) {
      const double r = t * t;
      n += 4.0 * kPi * r * r * p.electronDensity(r) * 2.0 * t * dt;
    }
    EXPECT_NEAR(n, Z, 1e-4 * Z);
    // Outside the nucleus the field is the screened point charge; inside it stays finite.
    // A heavy nucleus is nearly a uniform sphere of radius R, whose centre sits at
    // 1.5 Z/R; light nuclei are all skin and sit lower.
    const double R = p.nuclearRadius();
    EXPECT_NEAR(R * kBohrFm, 1.07 * std::cbrt(standardAtomicMass(Z)), 1e-9);
    EXPECT_NEAR(p.electrostatic(0.01) * 0.01, -Z * dhfs()[Z - 1].phi(0.01), 1e-9 * Z);
    const double centre = -p.electrostatic(0.0) * R / Z;
    EXPECT_TRUE(std::isfinite(centre));
    EXPECT_GT(centre, 0.5);
    if (Z > 20) {
      EXPECT_GT(centre, 1.3);
      EXPECT_LT(centre, 1.5);
    }
    EXPECT_LT(p.electrostatic(0.0), p.electrostatic(R));
  }
}

TEST(AtomicPotential, ExchangeIsAttractiveAndFadesAtHighEnergy) {
  const AtomicPotential p = partial_wave_test::atom(29);
  for (double r : {1e-4, 0.1, 1.0, 3.0}) {
    SCOPED_TRACE(r);
    const double vst = p.electrostatic(r);
    const double rho = p.electronDensity(r);
    for (double E : {1.0, 100.0, 1e4}) {
      const double vex = p.energy(r, E) - vst;
      EXPECT_LT(vex, 0.0);
      // The local Fermi-gas form (X - sqrt(X^2 + 4 pi rho))/2, X = E - V; evaluated naively
      // here, which loses digits where X is large.
      const double x = E - vst;
      EXPECT_NEAR(vex, 0.5 * (x - std::sqrt(x * x + 4.0 * kPi * rho)), 1e-6 * std::fabs(vex));
    }
    const double E = 1e6;
    EXPECT_NEAR(p.energy(r, E) - vst, -kPi * rho / (E - vst), 1e-4 * kPi * rho / E);
  }
}

TEST(AtomicPotential, RangeRadiusEndsWhereTheFieldIsNegligible) {
  const AtomicPotential p = partial_wave_test::atom(79);
  const double rm = p.rangeRadius(hartree(1000.0), 1e-9, 80.0);
  EXPECT_GT(rm, 5.0);
  EXPECT_LT(rm, 80.0);
  EXPECT_GE(std::fabs(rm * p.energy(rm - 0.1, hartree(1000.0))), 1e-9);
  for (double r = rm; r < 80.0; r += 0.5) EXPECT_LT(std::fabs(r * p.energy(r, hartree(1000.0))), 1e-9);
  EXPECT_EQ(partial_wave_test::yukawa(1.0, 1e9).rangeRadius(1.0, 1e-9, 50.0), 50.0);
}

TEST(AtomicPotential, FormFactorCloudIsANeutralAtomWhosePotentialFollowsItsDensity) {
  for (int Z : {6, 79}) {
    SCOPED_TRACE(Z);
    AtomModel m = neutralAtom(Z, dhfs()[Z - 1]);
    m.formFactor = partial_wave_test::hartreeFockFormFactor(Z);
    const AtomicPotential p(m);
    const double electrons = m.formFactor->gaussianElectrons();
    // Gauss's law at R outside the nucleus: the nucleus screened by the core electrons
    // leaves a charge equal to the Gaussian electrons; the cloud adds enclosed(R)/R plus
    // the integral of 4 pi r rho beyond R.
    const double R = 0.5, dr = 1e-4;
    double enclosed = 0.0, outside = 0.0, outer = 0.0;
    for (double r = 0.5 * dr; r < 20.0; r += dr) {
      const double shell = 4.0 * kPi * r * r * p.electronDensity(r) * dr;
      if (r < R) {
        enclosed += shell;
      } else {
        outside += shell;
        outer += shell / r;
      }
    }
    EXPECT_NEAR(enclosed + outside, electrons, 1e-6 * Z);
    EXPECT_NEAR(p.electrostatic(R), -electrons / R + enclosed / R + outer, 1e-6 * Z / R);
    // Neutral far out, finite at the centre, exchange from the same density.
    EXPECT_LT(std::fabs(15.0 * p.electrostatic(15.0)), 1e-9);
    EXPECT_TRUE(std::isfinite(p.electrostatic(0.0)));
    const double E = 1.0, x = E - p.electrostatic(R);
    EXPECT_NEAR(p.energy(R, E) - p.electrostatic(R), 0.5 * (x - std::sqrt(x * x + 4.0 * kPi * p.electronDensity(R))), 1e-9 * Z);
  }
}
