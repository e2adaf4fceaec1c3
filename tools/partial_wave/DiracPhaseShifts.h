#pragma once
// Phase shifts of the Dirac partial waves of an electron scattered by a central field.
//
// Each wave l has two spin orientations: kappa = -l-1 (j = l + 1/2) and kappa = l
// (j = l - 1/2). The low waves are exact: the radial Dirac equation is integrated
// outwards from near the origin until the free solutions are oscillatory (kr >= l + 4),
// converted to a phase there, and the phase is then carried to the matching radius by
// the variable-phase equation
//   d delta/dr = -V (E + 2c^2)/(c^2 k) [(u_l cos d - w_l sin d)^2 + K^2 (u_lb cos d - w_lb sin d)^2],
// K = ck/(E + 2c^2), lb = l + 1 (kappa < 0) or l - 1 (kappa > 0), whose right side
// vanishes with the field, so free propagation adds no error. Waves above
// `exactWaves` take the relativistic semiclassical (WKB, Langer l + 1/2) phase with the
// spin-orbit and Darwin terms of the Dirac equation to first order; the spin-orbit
// splitting, though small there, sets the spin-flip amplitude at large angles.

#include <vector>

#include "AtomicPotential.h"

namespace partial_wave {

struct PhaseShiftSettings {
  double innerStep = 0.05;        // step of the radial Dirac integration, in units of the local wavelength / 2 pi
  double outerStep = 0.4;         // k h of the variable-phase sweep
  double rangeTolerance = 1e-9;   // |r V| below which the field is dropped
  double matchingRadius = 0.0;    // bohr; 0: from rangeTolerance
  double maxRadius = 80.0;        // bohr, cap of the automatic matching radius
  int exactWaves = 100;           // waves 0..exactWaves are integrated exactly
  int maxWaves = 200000;          // no wave above this
  double phaseTolerance = 1e-11;  // the series ends where both phases fall below this
  double semiclassicalSpacing = 0.02;  // relative spacing in l of computed semiclassical phases
  bool semiclassicalTail = true;  // false: every wave exact, up to maxWaves
  bool variablePhase = true;      // false: integrate every exact wave to the matching radius
};

struct PhaseShifts {
  double energy = 0.0;          // kinetic, hartree
  double waveNumber = 0.0;      // 1/bohr
  double matchingRadius = 0.0;  // bohr
  int exactWaves = 0;           // waves 0..exactWaves - 1 are exact
  std::vector<double> jPlus;    // kappa = -l-1, index l
  std::vector<double> jMinus;   // kappa = l, index l (0 for l = 0)
};

PhaseShifts computePhaseShifts(const AtomicPotential& potential, double kineticEnergy,
                               const PhaseShiftSettings& settings = PhaseShiftSettings());

// Semiclassical phase of wave l: delta_kappa = central + kappa * spinOrbit.
struct SemiclassicalPhase {
  double central = 0.0;
  double spinOrbit = 0.0;
  double plus(int l) const { return central - (l + 1) * spinOrbit; }  // kappa = -l-1
  double minus(int l) const { return central + l * spinOrbit; }       // kappa = l
};
// Integrated to radius R, beyond which the field is dropped.
SemiclassicalPhase semiclassicalPhaseShift(const AtomicPotential& potential, double kineticEnergy, int l, double R);

}  // namespace partial_wave
