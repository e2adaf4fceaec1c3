/*
 * Reaches a simulation's in-force options and sample through its data.
 */
#include "Script/ScriptSimulationAccess.h"

#include "Script/QuivexScriptError.h"
#include "Simulation/simulation_.h"

simulation_options& scriptInForceOptions(simulation_& simulation) { return simulation.data().inForceOptions(); }

quivex_sample& scriptInForceSample(simulation_& simulation) {
  // Checked before inForceSample is called, so a missing sample ends as a script error.
  if (!simulation.data().inForceSampleHolder()) throw QuivexScriptError("the simulation has no sample");
  return simulation.data().inForceSample();
}
