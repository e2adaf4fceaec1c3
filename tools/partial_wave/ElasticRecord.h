#pragma once
// One record of the elastic database: at one energy, the total cross section and the
// inverse cumulative distribution of the polar angle, computed by partial waves.

#include <vector>

#include "AtomicPotential.h"
#include "DiracPhaseShifts.h"
#include "Models/CrossSections/CrossSectionInfo.h"

namespace partial_wave {

struct DatabaseSettings {
  double minEnergyEV = 20.0;
  double maxEnergyEV = 500000.0;
  int perDecade = 20;
  // Linear interpolation of the stored pairs reproduces the fine angular table within
  // these tolerances (radians: absolute + relative * theta).
  double angleRelTolerance = 1e-3;
  double angleAbsTolerance = 1e-6;
  PhaseShiftSettings phaseShifts;
};

// Log-spaced energies (eV) from min to max, both included, at least perDecade per decade.
std::vector<double> databaseEnergies(const DatabaseSettings& settings);

// Energy in keV, total cross section in nm^2, the transport cross section (nm^2) as
// third value, and the (probability, angle) pairs from (0, 0) to (1, pi).
CrossSectionInfo computeElasticRecord(const AtomicPotential& potential, double energyEV,
                                      const DatabaseSettings& settings);

}  // namespace partial_wave
