/*
 * Builds simulation entries and copies them: the simulation pointer is shared, the strings copied
 * and every ranger cloned.
 */
#include "Script/SimulationEntry.h"

SimulationEntry::SimulationEntry(simulation_* simulation, std::string path)
    : simulation(simulation), path(std::move(path)) {}

SimulationEntry::SimulationEntry(const SimulationEntry& other)
    : simulation(other.simulation), path(other.path), deletedResultsFile(other.deletedResultsFile) {
  rangers.reserve(other.rangers.size());
  for (const auto& ranger : other.rangers) rangers.push_back(ranger->clone());
}

SimulationEntry& SimulationEntry::operator=(const SimulationEntry& other) {
  if (this != &other) {
    // The copy is built first, so this entry stays unchanged if a clone throws; the move then
    // takes it over.
    SimulationEntry copy(other);
    *this = std::move(copy);
  }
  return *this;
}
