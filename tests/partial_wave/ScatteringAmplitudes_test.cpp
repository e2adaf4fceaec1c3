#include "ScatteringAmplitudes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PartialWaveTestSupport.h"

using namespace partial_wave;
using namespace partial_wave_test;

namespace {

// First Born approximation for a Dirac electron in the field -Z exp(-r/a)/r:
// |2 gamma Z/(q^2 + 1/a^2)|^2 (1 - beta^2 sin^2(theta/2)).
double bornYukawa(double Z, double a, double kineticEnergy, double theta) {
  const ElectronKinematics kin(kineticEnergy);
  const double s = std::sin(0.5 * theta);
  const double q2 = 4.0 * kin.waveNumber * kin.waveNumber * s * s;
  const double f = 2.0 * kin.gamma * Z / (q2 + 1.0 / (a * a));
  return f * f * (1.0 - kin.beta * kin.beta * s * s);
}

// First Born total cross section of a neutral atom with screening function sum A_i e^{-alpha_i r}.
double bornTotal(const ScreeningFunction& phi, double Z, double kineticEnergy) {
  const ElectronKinematics kin(kineticEnergy);
  const double k = kin.waveNumber;
  // sigma = (2 pi / k^2) int_0^{2k} |f(q)|^2 (1 - beta^2 q^2/4k^2) q dq, in u = ln q.
  double sum = 0.0;
  const double u0 = std::log(1e-6), u1 = std::log(2.0 * k);
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double q = std::exp(u0 + (u1 - u0) * (i + 0.5) / n);
    double f = 0.0;
    for (int j = 0; j < 3; ++j) f += phi.A[j] / (q * q + phi.alpha[j] * phi.alpha[j]);
    f *= 2.0 * kin.gamma * Z;
    sum += f * f * (1.0 - kin.beta * kin.beta * q * q / (4.0 * k * k)) * q * q * (u1 - u0) / n;
  }
  return 2.0 * kPi / (k * k) * sum;
}

}  // namespace

TEST(ScatteringAmplitudes, WeakFieldGivesTheBornCrossSectionWithTheMottSpinFactor) {
  // Z -> 0: the exact cross section of a screened charge tends to the first Born one,
  // Rutherford's at angles well above 1/(ka), times the Dirac factor 1 - beta^2 sin^2.
  const double Z = 0.01, a = 3.0;
  const AtomicPotential field = yukawa(Z, a);
  for (double eV : {1000.0, 100000.0}) {
    SCOPED_TRACE(eV);
    const ScatteringAmplitudes amp(computePhaseShifts(field, hartree(eV)));
    for (double theta : {1e-3, 0.01, 0.1, 0.5, 1.0, 2.0, 3.0}) {
      EXPECT_NEAR(amp.dcs(theta) / bornYukawa(Z, a, hartree(eV), theta), 1.0, 1e-3) << "theta=" << theta;
    }
  }
}

TEST(ScatteringAmplitudes, LightNucleusFollowsTheMcKinleyFeshbachMottCrossSection) {
  // For a bare light nucleus the Mott cross section is Rutherford's times
  // 1 - beta^2 s^2 + pi (Z/c) beta s (1 - s), s = sin(theta/2), up to terms of order
  // (Z/c)^2. The weak screening radius a only changes the small angles, by (qa)^-2 here.
  struct Case {
    double Z, eV;
  };
  for (const Case c : {Case{2.0, 100000.0}, Case{6.0, 100000.0}, Case{6.0, 500000.0}}) {
    SCOPED_TRACE(testing::Message() << "Z=" << c.Z << " E=" << c.eV);
    const double Z = c.Z, a = 3.0, eV = c.eV;
    const AtomicPotential field = yukawa(Z, a);
    const double tolerance = 3e-4 + 4.0 * Z * Z / (kSpeedOfLight * kSpeedOfLight);
    const ElectronKinematics kin(hartree(eV));
    const ScatteringAmplitudes amp(computePhaseShifts(field, hartree(eV)));
    for (double deg : {30.0, 60.0, 90.0, 120.0, 150.0, 170.0}) {
      const double theta = deg * kPi / 180.0;
      const double s = std::sin(0.5 * theta);
      const double born = bornYukawa(Z, a, hartree(eV), theta) / (1.0 - kin.beta * kin.beta * s * s);
      const double mott = born * (1.0 - kin.beta * kin.beta * s * s + kPi * Z / kSpeedOfLight * kin.beta * s * (1.0 - s));
      EXPECT_NEAR(amp.dcs(theta) / mott, 1.0, tolerance) << "theta=" << deg << " deg";
    }
  }
}

TEST(ScatteringAmplitudes, HighEnergyTotalsApproachTheBornLimit) {
  // Same DHFS field, first Born approximation: the gap closes as the energy grows.
  for (int Z : {6, 13}) {
    SCOPED_TRACE(Z);
    double previousGap = 1.0;
    for (double eV : {2000.0, 20000.0, 100000.0, 500000.0}) {
      SCOPED_TRACE(eV);
      partial_wave::AtomModel m = neutralAtom(Z, dhfs()[Z - 1]);
      m.exchange = false;
      const ScatteringAmplitudes amp(computePhaseShifts(AtomicPotential(m), hartree(eV)));
      const double gap = std::fabs(amp.totalCrossSection() / bornTotal(dhfs()[Z - 1], Z, hartree(eV)) - 1.0);
      EXPECT_LT(gap, previousGap);
      previousGap = gap;
    }
    EXPECT_LT(previousGap, Z == 6 ? 0.002 : 0.01);
  }
}

TEST(ScatteringAmplitudes, OpticalTheoremMatchesTheIntegratedCrossSection) {
  struct Case {
    int Z;
    double eV;
  };
  for (const Case c : {Case{79, 50.0}, Case{29, 1000.0}, Case{6, 100000.0}, Case{55, 500000.0}, Case{1, 20.0}}) {
    SCOPED_TRACE(testing::Message() << "Z=" << c.Z << " E=" << c.eV);
    const Solution s = solve(atom(c.Z), c.eV);
    EXPECT_NEAR(s.distribution.integratedCrossSection / s.sigma, 1.0, 2e-4);
    EXPECT_GT(s.distribution.transportCrossSection, 0.0);
    EXPECT_LT(s.distribution.transportCrossSection, 2.0 * s.sigma);
  }
}
