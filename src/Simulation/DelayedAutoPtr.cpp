/*
 * Releasing deletes the calculator and nulls the pointer, so a repeat deletes nothing.
 */
#include "Simulation/DelayedAutoPtr.h"

#include "Results/DiffusedEnergyMatrixCalculator.h"

void DelayedAutoPtr<DiffusedEnergyMatrixCalculator*>::release() {
  delete pointer_;
  pointer_ = nullptr;
}
