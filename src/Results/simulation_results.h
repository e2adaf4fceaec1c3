#pragma once
// Results that belong to a whole simulation: the total energy matrix (sum of the
// scan points' matrices), its diffused counterpart and the point-spread function.

#include <functional>
#include <iosfwd>

#include "Base/ClonePtr.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/EnergyMatrix.h"
#include "Results/GraphData.h"
#include "Base/quivex_error.h"

class quivex_sample;
class simulation_options;

class simulation_results {
 public:
  // Fresh matrices around (0, 0, 0) and an empty point-spread function sized from
  // the energy grid's layout.
  void prepare(const simulation_options& options);
  // Empties both matrices; the point-spread function stays.
  void resetEnergyMatrices();

  ClonePtr<GraphData> pointSpreadFunction;
  ClonePtr<EnergyMatrix> totalEnergyMatrix;
  ClonePtr<DiffusedEnergyMatrix> totalDiffusedEnergyMatrix;
};

// The older deposit-total form of the results block, given the stream after the
// version; the simulation file reader supplies it.
using LegacySimulationResultsReader = std::function<quivex_error(std::istream&)>;

void writeSimulationResults(std::ostream& out, const simulation_results& results);
// Throws {11, ...} for a missing opening or end tag, {9, ...} for a version older
// than the current form (other than the legacy one, which goes to legacyReader and
// whose error is thrown; without a reader it is {9, ...} too), {10, ...} for a
// damaged block.
void readSimulationResults(std::istream& in, simulation_results& results, const simulation_options& options,
                           const quivex_sample& sample, const LegacySimulationResultsReader& legacyReader = nullptr);
