#pragma once
// The run-state block of a simulation file: the beam energy and maximum electron
// range the record's run used.

#include <iosfwd>

#include "Base/quivex_error.h"

struct SimulationRunState {
  double beamEnergy = 0.0;            // keV
  double maximumElectronRange = 0.0;  // nm
};

quivex_error writeRuntimeState(std::ostream& out, const SimulationRunState& state);
// Returns 10 for a stream that cannot be read, 11 for a missing tag, 9 for a version
// other than the block's fixed one, 0 after reading the state.
quivex_error readRuntimeState(std::istream& in, SimulationRunState& state);
quivex_error readSimState(std::istream& in, SimulationRunState& state);
