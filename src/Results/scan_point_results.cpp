/*
 * Empties a scan point's results, estimates the memory they hold and gives the absorbed energy
 * after diffusion. memorySize adds fixed amounts to what each present graph and matrix reports.
 * Both absorbed-energy methods need the energy matrix and the diffused matrix; they differ only in
 * whether an outdated diffused matrix throws or starts a new calculation.
 */
#include "Results/scan_point_results.h"

#include "Options/simulation_options.h"
#include "Results/DiffusedEnergyMatrixCalculator.h"
#include "Sample/quivex_sample.h"
#include "Results/DiffusedCalculationRequest.h"
#include "Results/ScanPointOwner.h"
#include "Base/quivex_error.h"

namespace {

int64_t graphMemory(const GraphData& graph) {
  // A fixed 216 bytes, 8 per reserved slot of values and positions, and one per reserved title and
  // label character; capacity, not size, so reserved but unused room counts.
  return 216 + 8 * static_cast<int64_t>(graph.values().capacity() + graph.positions().capacity()) +
         static_cast<int64_t>(graph.title().capacity() + graph.xLabel().capacity() + graph.yLabel().capacity());
}

}  // namespace

void scan_point_results::clear() {
  adfDetector.resetAll();
  regionDeposits.clear();
  backscatteredCoefficient = backscatteredCoefficientWithSensor = secondaryYield = 0.0;
  transmittedCoefficient = detectedTransmittedCoefficient = 0.0;
  backscatteredCount = secondaryCount = 0;
  sensorSignal = maxEnergyDensity = 0.0;
  releaseContainers();
}

void scan_point_results::releaseContainers() {
  zMaxBackscattered.reset();
  zMax.reset();
  backscatteredEnergy.reset();
  transmittedEnergy.reset();
  surfaceRadius.reset();
  surfaceRadiusEnergy.reset();
  backscatteredAngle.reset();
  detectedBackscatteredAngle.reset();
  energyMatrix.reset();
  diffusedEnergyMatrix.reset();
}

int64_t scan_point_results::memorySize() const {
  // For example, 3 deposits and a detector with no reserved storage add 72 bytes to the base 400,
  // before any graph or matrix.
  int64_t bytes = 400 + 24 * static_cast<int64_t>(regionDeposits.size()) +
                  8 * static_cast<int64_t>(adfDetector.keptAngles.capacity()) +
                  4 * static_cast<int64_t>(adfDetector.histogram.capacity());
  // The detected backscattered angle graph is left out of the budget.
  for (const ClonePtr<GraphData>* graph : {&zMaxBackscattered, &zMax, &backscatteredEnergy, &transmittedEnergy,
                                           &surfaceRadius, &surfaceRadiusEnergy, &backscatteredAngle})
    if (*graph) bytes += graphMemory(**graph);
  if (energyMatrix) bytes += energyMatrix->memorySize();
  if (diffusedEnergyMatrix) bytes += diffusedEnergyMatrix->memorySize();
  return bytes;
}

double scan_point_results::absorbedEnergyWithDiffusionStrict(ScanPointOwner& owner) const {
  if (!energyMatrix || !diffusedEnergyMatrix) return 0.0;
  // Judged against the sample and options in force, including the energy-by-position setting;
  // nothing is calculated here.
  if (DiffusedEnergyMatrixCalculator::needsUpdate(owner.inForceSample(), *diffusedEnergyMatrix,
                                                  owner.inForceOptions().energyByPosition))
    throw quivex_error(ErrorValueNeedsUpdate);
  return diffusedEnergyMatrix->absorbedEnergy(owner.inForceSample());
}

double scan_point_results::absorbedEnergyWithDiffusion(ScanPointOwner& owner, DiffusionGate& gate,
                                                       QuivexUIMessageInterface* ui) {
  if (!energyMatrix || !diffusedEnergyMatrix) return 0.0;
  // The request may complete later, so the sum read next can still reflect the diffused matrix's
  // earlier state.
  requestDiffusedCalculation(gate, owner.threadItemCreator(), owner.inForceSample(), owner.inForceOptions(),
                             *energyMatrix, *diffusedEnergyMatrix, ui);
  return diffusedEnergyMatrix->absorbedEnergy(owner.inForceSample());
}
