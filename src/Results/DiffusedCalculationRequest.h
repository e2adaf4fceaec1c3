#pragma once
// Starting a diffused-energy calculation for a result owner: one calculation at a
// time per owner, the owner's gate held from the request until the calculation's
// thread ends.

class DiffusedEnergyMatrix;
class DiffusionGate;
class EnergyMatrix;
class QuivexUIMessageInterface;
class ThreadableItemInterfaceCreator;
class quivex_sample;
class simulation_options;

// When the matrix needs an update: builds a calculator, waits for the gate (an
// earlier calculation of the same owner ends first), and starts the calculation,
// whose thread deletes the calculator and releases the gate when it ends. When
// nothing is started after all (the earlier calculation made the matrix current, or
// no thread could be made), the calculator is deleted and the gate released at once.
// Returns true when a calculation was started.
bool requestDiffusedCalculation(DiffusionGate& gate, ThreadableItemInterfaceCreator& creator,
                                const quivex_sample& sample, const simulation_options& options,
                                const EnergyMatrix& source, DiffusedEnergyMatrix& destination,
                                QuivexUIMessageInterface* ui);
