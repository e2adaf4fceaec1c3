#include "Simulation/ScanPointCopy.h"

#include <memory>

#include "Results/electron_trajectory.h"
#include "Sample/quivex_sample.h"
#include "Simulation/scan_point.h"

namespace {

// The region of newSample with the same id; vacuum for the vacuum record and for
// an id newSample lacks. The source's regions die with the source, so a copied
// trajectory must never keep pointing at them.
const Region_Info* regionInCopy(const Region_Info* region, const quivex_sample& newSample) {
  if (!region || region->regionId == -1) return vacuumRegion();
  const Region_Info* found = newSample.findRegion(region->regionId);
  return found ? found : vacuumRegion();
}

}  // namespace

scan_point* copyScanPoint(const scan_point& source, ScanPointOwner& newOwner, const quivex_sample& newSample) {
  std::unique_ptr<scan_point> copy(
      new scan_point(source.position[0], source.position[1], source.position[2], &newOwner));
  // The detector's copy makes its own generator when it first draws.
  copy->results = source.results;
  copy->energy = source.energy;
  copy->depthExtent = source.depthExtent;
  copy->radialExtent = source.radialExtent;
  copy->electronCount = source.electronCount;
  copy->state.store(source.state.load());
  copy->electronsDone.store(source.electronsDone.load());
  copy->hasResults = source.hasResults;
  copy->keptTrajectories.reserve(source.keptTrajectories.size());
  for (const electron_trajectory* trajectory : source.keptTrajectories) {
    auto kept = std::make_unique<electron_trajectory>(*trajectory);
    for (trajectory_collision* collision : kept->collisions)
      collision->region = regionInCopy(collision->region, newSample);
    copy->keptTrajectories.push_back(kept.get());
    kept.release();
  }
  return copy.release();
}
