/*
 * Gathers what the distribution recorders read from a finished trajectory: whether it
 * backscattered, the energy at its last point, and its latest point lying in material.
 */
#include "Simulation/RecordedTrajectoryOf.h"

#include "Results/electron_trajectory.h"
#include "SampleObjects/Region_Info.h"

RecordedTrajectory recordedTrajectoryOf(const electron_trajectory& electron) {
  RecordedTrajectory recorded;
  recorded.backscattered = (electron.flags & TrajectoryBackscattered) != 0;
  if (electron.collisions.empty()) return recorded;
  recorded.exitEnergy = electron.collisions.back()->energy;
  // Walked from the end, so the first point found in a region with elements is the latest one; a
  // trajectory without such a point leaves the material fields as they started.
  for (auto it = electron.collisions.rbegin(); it != electron.collisions.rend(); ++it) {
    const trajectory_collision& point = **it;
    if (!point.region || point.region->elements.empty()) continue;
    recorded.hasPointInMaterial = true;
    recorded.materialX = point.x;
    recorded.materialY = point.y;
    recorded.materialEnergy = point.energy;
    break;
  }
  return recorded;
}
