#pragma once
// Constants of the partial-wave calculation. The solver works in Hartree atomic units
// (hbar = m_e = e = 1): energies in hartree, lengths in bohr.

#include <cmath>

namespace partial_wave {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSpeedOfLight = 137.035999084;        // 1/alpha, CODATA 2018
constexpr double kHartreeEV = 27.211386245988;        // eV per hartree
constexpr double kBohrNm = 0.0529177210903;            // nm per bohr
constexpr double kBohrFm = 52917.7210903;              // fm per bohr
constexpr double kBohr2Nm2 = kBohrNm * kBohrNm;        // nm^2 per bohr^2

// Kinematics of an electron of kinetic energy E (hartree).
struct ElectronKinematics {
  explicit ElectronKinematics(double kineticEnergy)
      : energy(kineticEnergy),
        waveNumber(std::sqrt(kineticEnergy * (kineticEnergy + 2.0 * kSpeedOfLight * kSpeedOfLight)) /
                   kSpeedOfLight),
        gamma(1.0 + kineticEnergy / (kSpeedOfLight * kSpeedOfLight)),
        beta(std::sqrt(1.0 - 1.0 / (gamma * gamma))) {}
  double energy;      // kinetic, hartree
  double waveNumber;  // k, 1/bohr
  double gamma;       // total energy over rest energy
  double beta;        // v/c
};

}  // namespace partial_wave
