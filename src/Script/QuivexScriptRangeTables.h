#pragma once
// The names RANGE and RANGE_SAMPLE accept, each with the factory of its ranger.
// Handed to the grammar through QuivexScriptNameTables.

#include "Script/QuivexScriptNameTables.h"

// The 19 option names, in table order. A name SET also accepts writes the same
// field as SET.
QuivexScriptNameTables::Table<SimulationRangerFactoryAny> scriptRangeOptionTable();
// "TRANSLATION.z", "RADIUS", "SCALE", "DIVTHETA".
QuivexScriptNameTables::Table<SimulationSampleRangerFactoryAny> scriptRangeSampleTable();
