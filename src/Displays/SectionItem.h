#pragma once
// The record behind one node of the results tree. Its simulation is the displayed
// simulation while the node is selected; a scan-point node also keeps its point in
// memory for the displays.

#include "Simulation/SwappedItemLock.h"
#include "Simulation/scan_point.h"

class simulation_;

using ScanPointLock = SwappedItemLock<scan_point>;

struct SectionItem {
  simulation_* simulation = nullptr;
  int displayKind = -1;
  ScanPointLock scanPoint;  // empty for nodes above the scan points
};
