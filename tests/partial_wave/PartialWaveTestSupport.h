/*
 * Builds the fields and results that the partial-wave tests compare. A field is either a neutral
 * atom taken from the screening table or a bare Yukawa charge. solve() then turns one field and
 * one kinetic energy in eV into phase shifts, a total cross section and an angular distribution.
 */
#pragma once
// Shared inputs of the partial-wave tests: the screening table kept in the repository
// and small helpers around the solver.

#include <string>
#include <vector>

#include "AngularDistribution.h"
#include "AtomicPotential.h"
#include "AtomicUnits.h"
#include "DiracPhaseShifts.h"
#include "ScatteringAmplitudes.h"
#include "ScreeningFunction.h"

namespace partial_wave_test {

// The prefix comes from a compile-time macro, so data paths do not depend on the folder the tests
// run in.
inline std::string sourcePath(const std::string& relative) { return std::string(QUIVEX_TEST_SOURCE_DIR) + "/" + relative; }

// The table is read on the first call and kept for the whole process; later calls return the same
// vector.
inline const std::vector<partial_wave::ScreeningFunction>& dhfs() {
  static const auto table = partial_wave::readDhfsScreening(sourcePath("data/screening/screening.csv"));
  return table;
}

// Rows count from zero, so element Z reads row Z-1, and Z must lie between 1 and the table's size.
inline partial_wave::AtomicPotential atom(int Z) { return partial_wave::AtomicPotential(partial_wave::neutralAtom(Z, dhfs()[Z - 1])); }

// A Yukawa-screened point charge Z exp(-r/a)/r without exchange.
inline partial_wave::AtomicPotential yukawa(double Z, double a) {
  partial_wave::AtomModel m;
  m.Z = Z;
  m.nucleus = partial_wave::NucleusModel::Point;
  m.exchange = false;
  // One screening term with weight 1 and decay 1/a puts the factor exp(-r/a) on the point charge.
  m.screening.A[0] = 1.0;
  m.screening.alpha[0] = 1.0 / a;
  return partial_wave::AtomicPotential(m);
}

inline double hartree(double eV) { return eV / partial_wave::kHartreeEV; }

struct Solution {
  partial_wave::PhaseShifts phases;
  double sigma;  // bohr^2, partial-wave sum
  partial_wave::AngularDistribution distribution;
};

// The amplitudes are built from this call's phase shifts, and sigma and the distribution both come
// from those same amplitudes, so the two agree with each other.
inline Solution solve(const partial_wave::AtomicPotential& p, double eV,
                      const partial_wave::PhaseShiftSettings& s = partial_wave::PhaseShiftSettings()) {
  Solution out;
  out.phases = partial_wave::computePhaseShifts(p, hartree(eV), s);
  const partial_wave::ScatteringAmplitudes amplitudes(out.phases);
  out.sigma = amplitudes.totalCrossSection();
  out.distribution = partial_wave::tabulateAngularDistribution(amplitudes);
  return out;
}

}  // namespace partial_wave_test
