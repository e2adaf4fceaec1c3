#include "Simulation/SwapManager.h"

SwapManager::SwapManager()
    : swapInQueue(&wakeFlag, &mutex),
      registerGroupQueue(&wakeFlag, &mutex),
      addItemQueue(&wakeFlag, &mutex),
      removeItemQueue(&wakeFlag, &mutex),
      unregisterGroupQueue(&wakeFlag, &mutex),
      releaseQueue(&wakeFlag, &mutex) {}
