#pragma once
// What every scan-point worker receives inside its boost::any: the simulation it
// works for and what it needs of the simulator, the runtime options and the front
// end's message interface.

class OptionsRuntime;
class QuivexUIMessageInterface;
class quivex_simulator;
class simulation_;

struct process_simulation_param {
  quivex_simulator* simulator = nullptr;  // not read by the calculation itself
  simulation_* simulation = nullptr;
  const OptionsRuntime* runtime = nullptr;
  QuivexUIMessageInterface* ui = nullptr;  // may be null: nothing is reported
};
