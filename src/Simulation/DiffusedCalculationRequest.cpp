/*
 * Starts a diffused energy matrix calculation only when the destination needs updating, taking the
 * gate first so these calculations run one at a time. The calculator and a hold on the gate go
 * into a container that becomes the calculator's exit callback; calling the container releases
 * what it holds.
 */
#include "Simulation/DiffusedCalculationRequest.h"

#include "Options/simulation_options.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/DiffusedEnergyMatrixCalculator.h"
#include "Simulation/DelayedAutoPtr.h"
#include "Simulation/DiffusionGate.h"

bool requestDiffusedCalculation(DiffusionGate& gate, ThreadableItemInterfaceCreator& creator,
                                const quivex_sample& sample, const simulation_options& options,
                                const EnergyMatrix& source, DiffusedEnergyMatrix& destination,
                                QuivexUIMessageInterface* ui) {
  if (!DiffusedEnergyMatrixCalculator::needsUpdate(sample, destination, options.energyByPosition)) return false;
  auto* calculator = new DiffusedEnergyMatrixCalculator(destination, creator, sample, options, source, ui);
  // Blocks until any earlier calculation gives the gate back.
  gate.acquire();
  DelayedAutoPtrContainer container;
  container.add(DelayedAutoPtr<DiffusedEnergyMatrixCalculator*>(calculator));
  container.add(DelayedAutoPtr<DiffusionGateHold*>(new DiffusionGateHold{&gate, true}));
  calculator->setOnExit(container);
  bool started = false;
  try {
    started = calculator->startIfNeeded();
  } catch (...) {
    // A start that throws releases the calculator and the gate hold here, then rethrows.
    container();
    throw;
  }
  // Nothing will run the exit callback: release here. The container's copies share
  // one list, so the item's copy then finds nothing left to release.
  if (!started) container();
  return started;
}
