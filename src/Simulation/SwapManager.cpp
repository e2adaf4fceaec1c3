/*
 * Turns a failed swap-in into an exception: swapInOrThrow waits for the swap thread to serve the
 * request and, when the contents stayed out, gives back the holder count before throwing.
 */
#include "Simulation/SwapManager.h"

#include <string>

#include "Base/quivex_error.h"

// All six queues share one wake flag and mutex, so any push wakes the single swap thread.
SwapManager::SwapManager()
    : swapInQueue(&wakeFlag, &mutex),
      registerGroupQueue(&wakeFlag, &mutex),
      addItemQueue(&wakeFlag, &mutex),
      removeItemQueue(&wakeFlag, &mutex),
      unregisterGroupQueue(&wakeFlag, &mutex),
      releaseQueue(&wakeFlag, &mutex) {}

void SwapManager::swapInOrThrow(SwappableItemStructAny* item) {
  swapIn(item);
  if (item->isInMemory()) return;
  release(item);
  const quivex_error error = item->getSwapInError();
  if (error.code != ErrorNone) throw error;
  // No error recorded: the request was never served (the swap thread has ended).
  throw quivex_error(ErrorFileRead, "the swapped-out contents of item " + std::to_string(item->getGroupId()) + "_" +
                                        std::to_string(item->getItemId()) + " could not be read back");
}
