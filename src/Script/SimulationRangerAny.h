#pragma once
// The interface of every ranger: one field of a simulation (an option, or a
// dimension of some sample objects) and the sequence of values a RANGE gives it.
// Entries keep their rangers so that tags can report the value each produced.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class simulation_;

class SimulationRangerAny {
 public:
  SimulationRangerAny() = default;
  SimulationRangerAny(const SimulationRangerAny&) = delete;
  SimulationRangerAny& operator=(const SimulationRangerAny&) = delete;
  virtual ~SimulationRangerAny() = default;

  // Writes the current value into the simulation while it lies in the range,
  // then advances it by the step; false once the range is exhausted.
  virtual bool applyNext(simulation_* simulation) = 0;
  // Appends sample-object indices (sample rangers only).
  virtual void setTargets(const std::vector<unsigned>& indices) = 0;
  virtual void setRange(double begin, double end, double step) = 0;
  // Raises QuivexScriptError when a bound, as written, can be no value of the bound field
  // of the given simulation although its conversion would be one: the code of an
  // enumeration or a switch with a fraction. Called before setRange.
  virtual void checkBounds(simulation_* /*simulation*/, double /*begin*/, double /*end*/, double /*step*/) const {}
  // Reads the bound field of the given simulation (not the ranger's current value).
  virtual void getValue(simulation_* simulation, double& out) const = 0;
  virtual void setValue(simulation_* simulation, const double& value) = 0;
  // Same class, range and targets, current value back at the beginning.
  virtual std::unique_ptr<SimulationRangerAny> clone() const = 0;
  // Raises QuivexScriptError naming the first of the sequence's first count values
  // (those the copies will take) that the bound field of the given simulation cannot
  // take (the limits a run checks), so that a range is refused before any copy is
  // made. Writes nothing.
  virtual void checkValues(simulation_* simulation, std::size_t count) const = 0;
  // How many values the sequence gives, counting no further than most + 1 (a range
  // of a million tiny steps is refused without walking all of them). Raises
  // QuivexScriptError when the values stop advancing before the end (a step below
  // the field's precision there).
  virtual std::size_t valueCount(std::size_t most) const = 0;
  // The range's name in messages ("RANGE ENERGY").
  virtual std::string rangeLabel() const = 0;
  // Why the sequence gives no value, for a range valueCount finds empty.
  virtual std::string noValueReason() const { return "a step of 0, or an end the step never reaches"; }
};
