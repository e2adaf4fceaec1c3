/*
 * Builds the log-spaced energy grid of the elastic database and, for one energy, one record. The
 * phase shifts of the potential feed ScatteringAmplitudes, whose angular table is reduced to
 * (probability, angle) pairs. Energy goes in as hartree and comes out in keV, and cross sections
 * come out in nm^2.
 */
#include "ElasticRecord.h"

#include <algorithm>
#include <cmath>

#include "AngularDistribution.h"
#include "AtomicUnits.h"
#include "ScatteringAmplitudes.h"

namespace partial_wave {

std::vector<double> databaseEnergies(const DatabaseSettings& s) {
  const double decades = std::log10(s.maxEnergyEV / s.minEnergyEV);
  // The 1e-9 stops an exact product such as 4 decades x 20 from rounding up to 81. With the
  // defaults, ceil(4.398 x 20) = 88 intervals gives 89 energies.
  const int intervals = std::max(1, static_cast<int>(std::ceil(decades * s.perDecade - 1e-9)));
  std::vector<double> e(intervals + 1);
  for (int i = 0; i <= intervals; ++i) e[i] = s.minEnergyEV * std::pow(10.0, decades * i / intervals);
  // Pins both ends so that pow rounding cannot move the stated limits.
  e.front() = s.minEnergyEV;
  e.back() = s.maxEnergyEV;
  return e;
}

CrossSectionInfo computeElasticRecord(const AtomicPotential& potential, double energyEV, const DatabaseSettings& s) {
  const PhaseShifts phases = computePhaseShifts(potential, energyEV / kHartreeEV, s.phaseShifts);
  const ScatteringAmplitudes amplitudes(phases);
  const AngularDistribution distribution = tabulateAngularDistribution(amplitudes);
  CrossSectionInfo record;
  record.energy = energyEV * 1e-3;
  record.totalCrossSection = amplitudes.totalCrossSection() * kBohr2Nm2;
  record.thirdValue = distribution.transportCrossSection * kBohr2Nm2;
  inverseCumulative(distribution, s.angleRelTolerance, s.angleAbsTolerance, record.x, record.y);
  return record;
}

}  // namespace partial_wave
