#pragma once
// The object a RANGE_SAMPLE target designates: the one at that position, in
// ascending id order, of a simulation's in-force sample.

class SampleObject;
class SampleObjectSpheric;
class simulation_;

// Throws QuivexScriptError "ranged sample object cannot be ranged" when there is
// no object at that position.
SampleObject* findRangedObject(simulation_& simulation, unsigned index);
// The same, and also for an object that has no radius (box, plane, mesh,
// truncated pyramid).
SampleObjectSpheric* findRangedSphericObject(simulation_& simulation, unsigned index);
