/*
 * simulation_ owns its simulation_data, which is built with a back pointer and the creator. Scan
 * points are added by ownership transfer and listed as raw pointers, and resetForNewRun clears a
 * simulation's points and run counters.
 */
#include "Simulation/simulation_.h"

#include "Simulation/scan_point.h"

simulation_::simulation_(ThreadableItemInterfaceCreator* creator) : data_(new simulation_data(this, creator)) {}

simulation_::~simulation_() = default;

void simulation_::addScanPoints(std::vector<std::unique_ptr<scan_point>> points) {
  // Each pointer leaves its unique_ptr and is handed to addScanPoint.
  for (std::unique_ptr<scan_point>& point : points) addScanPoint(point.release());
}

std::vector<scan_point*> simulation_::scanPoints() {
  std::vector<scan_point*> points;
  points.reserve(scanPointCount());
  // The returned pointers are valid only while the points stay in the simulation.
  forEachScanPointUnlocked([&points](scan_point& point) { points.push_back(&point); });
  return points;
}

void resetForNewRun(simulation_& simulation) {
  simulation.removeAllScanPoints();
  simulation_data& data = simulation.data();
  // The points are removed before this lock is taken; the matrices, state and counters are then
  // reset together under the record mutex.
  std::lock_guard<std::recursive_mutex> lock(data.recordMutex());
  data.results().resetEnergyMatrices();
  data.setState(SimulationNotStarted);
  data.setScanPointCount(0);
  data.setScanPointsDone(0);
  data.setNbTrajectoriesKept(0);
}
