#pragma once
// One simulation a script works on, with where it came from and the rangers that
// derived it. The executer keeps an ordered list of them.

#include <memory>
#include <string>
#include <vector>

#include "Script/SimulationRangerAny.h"

class simulation_;

class SimulationEntry {
 public:
  SimulationEntry() = default;
  SimulationEntry(simulation_* simulation, std::string path);
  // Copies share the simulation but get their own clones of the rangers.
  SimulationEntry(const SimulationEntry& other);
  SimulationEntry& operator=(const SimulationEntry& other);
  SimulationEntry(SimulationEntry&&) = default;
  SimulationEntry& operator=(SimulationEntry&&) = default;
  ~SimulationEntry() = default;

  // Not owned: the simulator's list holds and deletes the simulation.
  simulation_* simulation = nullptr;
  // The file the simulation was loaded from; copies made by RANGE keep it.
  std::string path;
  std::vector<std::unique_ptr<SimulationRangerAny>> rangers;
  // The file a SIM DELETE saved the simulation's results in before removing them;
  // empty while the simulation holds what it ran (or has never run).
  std::string deletedResultsFile;
};
