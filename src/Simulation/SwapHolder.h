#pragma once
// The simulator's swap manager and the thread that serves it. Groups keep the address
// of managerPointer to reach the queues.

#include <string>

#include "Simulation/SwapManager.h"
#include "Simulation/SwapManagerThread.h"

class SwapHolder {
 public:
  explicit SwapHolder(const std::string& swapFolder) : thread(new SwapManagerThread(&manager, swapFolder)) {}
  // The thread ends before the queues it serves go.
  ~SwapHolder() { delete thread; }
  SwapHolder(const SwapHolder&) = delete;
  SwapHolder& operator=(const SwapHolder&) = delete;

  SwapManager manager;
  SwapManagerThread* thread;
  SwapManager* managerPointer = &manager;
};
