#pragma once
// The elastic cross-section database of the program: for each element, one record per
// tabulated energy with the total cross section and the inverse cumulative distribution
// of the polar angle, in files "CS_NN.bin".

#include <functional>
#include <string>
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

// One record: energy in keV, total cross section in nm^2, the transport cross section
// (nm^2) as third value, and the (probability, angle) pairs.
CrossSectionInfo computeElasticRecord(const AtomicPotential& potential, double energyEV,
                                      const DatabaseSettings& settings);

// "CS_06.bin", "CS_79.bin".
std::string databaseFileName(int Z);

// Writes the records of one element to folder/CS_NN.bin through a temporary file, so a
// reader never sees a half-written file. Throws std::runtime_error on failure.
void writeElementFile(const std::string& folder, int Z, const std::vector<CrossSectionInfo>& records);

// Computes elements zFirst..zLast with up to `threads` worker threads over (element,
// energy) pairs and writes their files. progress, when set, is called with each
// finished element number from one thread at a time.
void generateDatabase(const std::vector<ScreeningFunction>& screening, int zFirst, int zLast,
                      const DatabaseSettings& settings, const std::string& folder, int threads,
                      const std::function<void(int)>& progress = nullptr);

}  // namespace partial_wave
