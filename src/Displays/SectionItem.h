#pragma once
// The record behind one node of the results tree. Its simulation is the displayed
// simulation while the node is selected. A scan-point node names its point and the
// swap manager that keeps it, and keeps nothing in memory itself: the point is locked
// only while a display shows it, so a listed point can stay swapped out.

#include "Simulation/SwappedItemLock.h"
#include "Simulation/scan_point.h"

class simulation_;

using ScanPointLock = SwappedItemLock<scan_point>;

// A scan point and the swap manager that keeps it, not locked. Both null for nodes
// above the scan points and for simulations that keep their points in memory.
struct ScanPointHandle {
  SwapManager** swapManager = nullptr;
  SwappableItemStruct<scan_point>* point = nullptr;

  // Keeps the point in memory while the lock lives; empty without a point. Throws
  // quivex_error when the point cannot be read back.
  ScanPointLock lock() const { return point ? ScanPointLock(swapManager, point) : ScanPointLock(); }
};

struct SectionItem {
  simulation_* simulation = nullptr;
  int displayKind = -1;
  ScanPointHandle scanPoint;
};
