#include "Results/DiffusedCalculationRequest.h"

#include "Options/simulation_options.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/DiffusedEnergyMatrixCalculator.h"
#include "Threads/DelayedAutoPtr.h"
#include "Threads/DiffusionGate.h"
#include "Threads/ThreadableItemInterface.h"

// Deletes the calculator (nothing when null).
template <>
class DelayedAutoPtr<DiffusedEnergyMatrixCalculator*> : public DelayedAutoPtrAny {
 public:
  explicit DelayedAutoPtr(DiffusedEnergyMatrixCalculator* pointer) : pointer_(pointer) {}
  void release() override {
    delete pointer_;
    pointer_ = nullptr;
  }
  DelayedAutoPtrAny* clone() const override { return new DelayedAutoPtr(pointer_); }

 private:
  DiffusedEnergyMatrixCalculator* pointer_;
};

bool requestDiffusedCalculation(DiffusionGate& gate, ThreadableItemInterfaceCreator& creator,
                                const quivex_sample& sample, const simulation_options& options,
                                const EnergyMatrix& source, DiffusedEnergyMatrix& destination,
                                QuivexUIMessageInterface* ui) {
  if (!DiffusedEnergyMatrixCalculator::needsUpdate(sample, destination, options.energyByPosition)) return false;
  auto* calculator = new DiffusedEnergyMatrixCalculator(destination, creator, sample, options, source, ui);
  const uint64_t hold = gate.acquire();
  DelayedAutoPtrContainer container;
  // The watch goes first: nobody may ask the calculator's item anything once it is deleted.
  container.add(DelayedAutoPtr<DiffusionGateWatch*>(new DiffusionGateWatch{&gate, hold}));
  container.add(DelayedAutoPtr<DiffusedEnergyMatrixCalculator*>(calculator));
  container.add(DelayedAutoPtr<DiffusionGateHold*>(new DiffusionGateHold{&gate, true}));
  calculator->setOnExit(container);
  ThreadableItemInterface* item = &calculator->threadItem();
  bool started = false;
  try {
    started = calculator->startIfNeeded();
  } catch (...) {
    container();
    throw;
  }
  // Nothing will run the exit callback: release here. The container's copies share
  // one list, so the item's copy then finds nothing left to release.
  if (!started) {
    container();
    return false;
  }
  // A queued item can still be dropped without running; a waiter then ends the hold.
  // Asked in this order, "not waiting" then "not running" cannot both hold while the
  // item moves from the queue to its run.
  gate.watch(
      hold, [item] { return !item->isWaiting() && !item->isRunning(); }, container);
  return true;
}
