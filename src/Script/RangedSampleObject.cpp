/*
 * Finds the sample object a ranger targets by its position in the simulation's in-force sample
 * and, for radius members, narrows it to a spheric object; a missing or unsuitable object raises
 * the same error each time.
 */
#include "Script/RangedSampleObject.h"

#include <iterator>

#include "Sample/quivex_sample.h"
#include "SampleObjects/SampleObjectSpheric.h"
#include "Script/QuivexScriptError.h"
#include "Script/ScriptSimulationAccess.h"

namespace {

QuivexScriptError cannotBeRanged() { return QuivexScriptError("ranged sample object cannot be ranged"); }

}  // namespace

SampleObject* findRangedObject(simulation_& simulation, unsigned index) {
  const quivex_sample& sample = scriptInForceSample(simulation);
  if (index >= sample.objects.size()) throw cannotBeRanged();
  // The index counts entries in the container's iteration order; an entry holding a null pointer
  // counts as no object.
  SampleObject* object = std::next(sample.objects.begin(), index)->second.get();
  if (!object) throw cannotBeRanged();
  return object;
}

SampleObjectSpheric* findRangedSphericObject(simulation_& simulation, unsigned index) {
  // A non-spheric object casts to null and is refused like a missing one.
  auto* spheric = dynamic_cast<SampleObjectSpheric*>(findRangedObject(simulation, index));
  if (!spheric) throw cannotBeRanged();
  return spheric;
}
