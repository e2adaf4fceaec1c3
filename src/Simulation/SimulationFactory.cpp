/*
 * Creates simulations by passing the stored holder and creator to newSimulationHandle, and frees
 * them with plain delete.
 */
#include "Simulation/SimulationFactory.h"

#include "Simulation/simulation_.h"

simulation_* HandleSimulationFactory::newSimulation() { return newSimulationHandle(holder_, creator_); }

void HandleSimulationFactory::deleteSimulation(simulation_* simulation) { delete simulation; }
