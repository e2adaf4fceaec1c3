#pragma once
// The parts of a simulation that script commands change: its in-force options
// and sample (what a run uses), never the defined copies.

class quivex_sample;
class simulation_;
class simulation_options;

simulation_options& scriptInForceOptions(simulation_& simulation);
// Throws QuivexScriptError when the simulation has no in-force sample.
quivex_sample& scriptInForceSample(simulation_& simulation);
