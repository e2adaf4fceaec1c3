#include "Script/FinishDiffusedEnergy.h"

#include <vector>

#include "Simulation/IntensityScanSource.h"
#include "Simulation/scan_point.h"

void finishDiffusedEnergy(IntensityScanSource& simulation, QuivexUIMessageInterface* ui) {
  const std::vector<scan_point*> points = simulation.scanPoints();
  const bool swapped = simulation.hasSwapManager();
  std::vector<scan_point*> started;
  started.reserve(points.size());
  // Every calculation started here is waited for, even when a later start fails:
  // none may go on writing into a point after the command.
  auto waitForStarted = [&started] {
    for (scan_point* point : started) point->diffusionGate.waitUntilFree();
  };
  try {
    for (scan_point* point : points) {
      if (point->state != ScanPointDone || !point->owner) continue;
      if (swapped) simulation.holdForWriting(*point);
      try {
        point->computeDiffusedEnergyMatrix(ui);
      } catch (...) {
        if (swapped) simulation.postRelease(*point);
        throw;
      }
      started.push_back(point);
      if (swapped) simulation.postRelease(*point);
    }
  } catch (...) {
    waitForStarted();
    throw;
  }
  waitForStarted();
}
