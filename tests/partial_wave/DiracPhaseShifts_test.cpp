#include "DiracPhaseShifts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "DiracCoulomb.h"
#include "PartialWaveTestSupport.h"

using namespace partial_wave;
using namespace partial_wave_test;

// The solver reads phases against free waves; for an unscreened charge it is run to a
// large radius R, where the phase function equals the Coulomb phase plus eta ln(2kR),
// up to terms of order (eta^2 + l^2)/(kR). The unscreened field keeps the variable-phase
// equation busy out to R, so a finer step keeps its accumulated discretisation error
// below those terms (atoms are screened within a few bohr).
TEST(DiracPhaseShifts, PointCoulombFieldGivesTheAnalyticDiracCoulombPhases) {
  struct Case {
    double Z, eV;
  };
  const Case cases[] = {{1.0, 1000.0}, {29.0, 10000.0}, {79.0, 100000.0}, {79.0, 500000.0}, {92.0, 30000.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Z=" << c.Z << " E=" << c.eV);
    AtomModel m;
    m.Z = c.Z;
    m.nucleus = NucleusModel::Point;
    m.exchange = false;
    const AtomicPotential coulomb(m);
    const ElectronKinematics kin(hartree(c.eV));
    const double eta = c.Z * kin.gamma / kin.waveNumber;
    PhaseShiftSettings s;
    s.matchingRadius = 2e4 / kin.waveNumber;
    s.outerStep = 0.1;
    s.semiclassicalTail = false;
    s.maxWaves = 6;
    s.phaseTolerance = -1.0;
    const PhaseShifts ph = computePhaseShifts(coulomb, hartree(c.eV), s);
    ASSERT_EQ(ph.jPlus.size(), 7u);
    const double logTerm = eta * std::log(2.0 * kin.waveNumber * s.matchingRadius);
    // The asymptotic forms neglect terms of order (eta^2 + l^2)/(kR).
    const double tolerance = 3e-5 + 2.0 * (eta * eta + 1.0) / (kin.waveNumber * s.matchingRadius);
    for (int l = 0; l <= 6; ++l) {
      SCOPED_TRACE(l);
      EXPECT_NEAR(phaseDifference(ph.jPlus[l] - logTerm, diracCoulombPhase(-l - 1, c.Z, hartree(c.eV))), 0.0, tolerance);
      if (l > 0) {
        EXPECT_NEAR(phaseDifference(ph.jMinus[l] - logTerm, diracCoulombPhase(l, c.Z, hartree(c.eV))), 0.0, tolerance);
      }
    }
  }
}

TEST(DiracPhaseShifts, AnalyticPhasesReduceToTheSchrodingerCoulombPhases) {
  // For Z/c -> 0 both spins of wave l carry -arg Gamma(l + 1 + i eta) (attractive field),
  // up to relativistic terms of order eta (gamma - 1) / l.
  const double Z = 1e-3, E = hartree(20.0);
  const double eta = Z * ElectronKinematics(E).gamma / ElectronKinematics(E).waveNumber;
  for (int l = 0; l < 5; ++l) {
    const double expected = -logGamma(std::complex<double>(l + 1, eta)).imag();
    EXPECT_NEAR(phaseDifference(diracCoulombPhase(-l - 1, Z, E), expected), 0.0, 1e-7);
    if (l > 0) {
      EXPECT_NEAR(phaseDifference(diracCoulombPhase(l, Z, E), expected), 0.0, 1e-7);
    }
  }
}

struct ElementEnergy {
  int Z;
  double eV;
};

void PrintTo(const ElementEnergy& c, std::ostream* os) { *os << "Z" << c.Z << "_" << c.eV << "eV"; }

// Two routes to the same phases: the variable-phase sweep and the Dirac equation
// integrated all the way to the matching radius.
class RoutesAgree : public testing::TestWithParam<ElementEnergy> {};

TEST_P(RoutesAgree, VariablePhaseAndDirectIntegrationGiveTheSamePhases) {
  const ElementEnergy c = GetParam();
  const AtomicPotential p = atom(c.Z);
  PhaseShiftSettings direct;
  direct.variablePhase = false;
  direct.innerStep = 0.01;
  const PhaseShifts a = computePhaseShifts(p, hartree(c.eV));
  const PhaseShifts b = computePhaseShifts(p, hartree(c.eV), direct);
  for (int l = 0; l < 40 && l < a.exactWaves; ++l) {
    EXPECT_NEAR(phaseDifference(a.jPlus[l], b.jPlus[l]), 0.0, 2e-5) << "l=" << l;
    if (l > 0) {
      EXPECT_NEAR(phaseDifference(a.jMinus[l], b.jMinus[l]), 0.0, 2e-5) << "l=" << l;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DiracPhaseShifts, RoutesAgree,
                         testing::Values(ElementEnergy{29, 1000.0}, ElementEnergy{79, 200.0}, ElementEnergy{6, 5000.0}));

TEST(DiracPhaseShifts, SemiclassicalPhasesMatchTheExactOnesWhereTheyTakeOver) {
  struct Case {
    int Z;
    double eV;
  };
  for (const Case c : {Case{79, 100000.0}, Case{29, 20000.0}, Case{6, 500000.0}}) {
    SCOPED_TRACE(testing::Message() << "Z=" << c.Z << " E=" << c.eV);
    const AtomicPotential p = atom(c.Z);
    PhaseShiftSettings exact;
    exact.exactWaves = 150;
    const PhaseShifts ph = computePhaseShifts(p, hartree(c.eV), exact);
    for (int l : {60, 150}) {
      SCOPED_TRACE(l);
      const SemiclassicalPhase wkb = semiclassicalPhaseShift(p, hartree(c.eV), l, ph.matchingRadius);
      EXPECT_NEAR(wkb.plus(l), ph.jPlus[l], 1e-3 * std::fabs(ph.jPlus[l]) + 1e-8);
      EXPECT_NEAR(wkb.minus(l), ph.jMinus[l], 1e-3 * std::fabs(ph.jMinus[l]) + 1e-8);
      // The small spin-orbit splitting, which sets the large-angle spin flip.
      const double split = ph.jPlus[l] - ph.jMinus[l];
      EXPECT_NEAR(wkb.plus(l) - wkb.minus(l), split, 0.05 * std::fabs(split) + 1e-9);
    }
  }
}

// Stated convergence test: halving the integration steps, lowering the field cut-off,
// moving the exact/semiclassical boundary or refining the semiclassical nodes changes the
// total cross section and the 10/50/90 % angles by less than 1e-4 (relative).
class Convergence : public testing::TestWithParam<ElementEnergy> {};

TEST_P(Convergence, ResultsAreStableAgainstTheNumericalParameters) {
  auto vary = [](void (*edit)(PhaseShiftSettings&)) {
    PhaseShiftSettings s;
    edit(s);
    return s;
  };
  const PhaseShiftSettings variants[] = {
      vary([](PhaseShiftSettings& s) { s.innerStep *= 0.5; }),
      vary([](PhaseShiftSettings& s) { s.outerStep *= 0.5; }),
      vary([](PhaseShiftSettings& s) { s.rangeTolerance *= 1e-2; }),
      vary([](PhaseShiftSettings& s) { s.exactWaves = 60; }),
      vary([](PhaseShiftSettings& s) { s.exactWaves = 250; }),
      vary([](PhaseShiftSettings& s) { s.semiclassicalSpacing = 0.005; }),
      vary([](PhaseShiftSettings& s) { s.phaseTolerance *= 1e-2; }),
  };
  const ElementEnergy c = GetParam();
  const AtomicPotential p = atom(c.Z);
  const Solution ref = solve(p, c.eV);
  for (size_t v = 0; v < std::size(variants); ++v) {
    SCOPED_TRACE(v);
    const Solution alt = solve(p, c.eV, variants[v]);
    EXPECT_NEAR(alt.sigma / ref.sigma, 1.0, 1e-4);
    for (double P : {0.1, 0.5, 0.9})
      EXPECT_NEAR(alt.distribution.quantile(P) / ref.distribution.quantile(P), 1.0, 1e-4) << "P=" << P;
  }
}

INSTANTIATE_TEST_SUITE_P(DiracPhaseShifts, Convergence,
                         testing::Values(ElementEnergy{79, 100000.0}, ElementEnergy{29, 1000.0},
                                         ElementEnergy{55, 150000.0}, ElementEnergy{6, 50.0}));
